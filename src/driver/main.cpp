// kavc: compiles a KAV workspace into one C file.
//
// The analysis follows a change through chains of dependent statements by
// recursion (a change re-walks the statements above it, which may change
// the next variable), so the compiler runs on a thread with a large stack
// rather than on the process's default one.
#include <pthread.h>

#include "driver/startup.h"

namespace {

constexpr size_t AnalysisStackBytes = size_t{1} << 30;

struct Run {
    int argc;
    char** argv;
    int status;
};

void* run_compiler(void* arg)
{
    Run* run = static_cast<Run*>(arg);
    run->status = kav::kavc_main(run->argc, run->argv);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    Run run{argc, argv, 0};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_t thread;
        bool started = pthread_attr_setstacksize(&attr, AnalysisStackBytes) == 0 &&
                       pthread_create(&thread, &attr, run_compiler, &run) == 0;
        pthread_attr_destroy(&attr);
        if (started) {
            pthread_join(thread, nullptr);
            return run.status;
        }
    }
    // No thread of that size: the default stack still serves ordinary programs.
    return kav::kavc_main(argc, argv);
}
