/* Running a piece of a runtime test in a child process, for the routines
 * that end the run: the child's exit status and what it printed. */
#ifndef KAV_TEST_CHILD_H
#define KAV_TEST_CHILD_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

/* Forks with the child's stdout on a pipe: 0 in the child, the child's pid
 * in the parent, which gets the pipe's read end in *fd; -1 on failure. */
static inline pid_t fork_piped(int *fd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        return 0;
    }
    close(fds[1]);
    *fd = fds[0];
    return pid;
}

/* Reads the child's stdout from fd into out (NUL-terminated) and waits for
 * it; its exit status, or -1 when it did not exit. */
static inline int wait_child(pid_t pid, int fd, char *out, int outlen)
{
    int n = 0, k;
    while (n < outlen - 1 && (k = (int)read(fd, out + n, outlen - 1 - n)) > 0)
        n += k;
    out[n] = 0;
    close(fd);
    int st;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/* Runs f in a child process (killed after 10 s); returns its exit status
 * and its stdout. */
static inline int in_child(void (*f)(void), char *out, int outlen)
{
    int fd;
    pid_t pid = fork_piped(&fd);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(10);
        f();
        exit(0);
    }
    return wait_child(pid, fd, out, outlen);
}

#endif
