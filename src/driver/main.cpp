// kavc: compiles a KAV workspace into one C file.
#include "driver/startup.h"

int main(int argc, char** argv)
{
    return kav::kavc_main(argc, argv);
}
