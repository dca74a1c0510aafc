/* statloop: the loop a C programmer would write to tell which paths of a list exist:
 * stat() each line, one thread or many (each thread takes the next unasked line).
 *
 * Usage: statloop [-j THREADS] LIST
 * Prints how many of the listed paths exist as regular files. */
#define _GNU_SOURCE

#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** paths;
static size_t count;
static atomic_size_t next_path;
static atomic_size_t existing;

static void* ask(void* unused) {
    (void)unused;
    size_t found = 0;
    for (;;) {
        const size_t i = atomic_fetch_add_explicit(&next_path, 1, memory_order_relaxed);
        if (i >= count) break;
        struct stat st;
        if (stat(paths[i], &st) == 0 && S_ISREG(st.st_mode)) ++found;
    }
    atomic_fetch_add(&existing, found);
    return NULL;
}

int main(int argc, char* argv[]) {
    long threads = 1;
    int option;
    while ((option = getopt(argc, argv, "j:")) != -1) {
        if (option != 'j' || (threads = strtol(optarg, NULL, 10)) < 1) {
            fprintf(stderr, "usage: %s [-j THREADS] LIST\n", argv[0]);
            return 2;
        }
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: %s [-j THREADS] LIST\n", argv[0]);
        return 2;
    }
    FILE* list = fopen(argv[optind], "r");
    if (!list) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[optind], strerror(errno));
        return 2;
    }
    size_t capacity = 0;
    char* line = NULL;
    size_t line_capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &line_capacity, list)) > 0) {
        if (line[length - 1] == '\n') line[--length] = '\0';
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 1024;
            paths = realloc(paths, capacity * sizeof *paths);
            if (!paths) return 2;
        }
        paths[count++] = strdup(line);
    }
    fclose(list);

    if (threads == 1) {
        ask(NULL);
    } else {
        pthread_t* pool = calloc((size_t)threads, sizeof *pool);
        for (long t = 0; t < threads; ++t) pthread_create(&pool[t], NULL, ask, NULL);
        for (long t = 0; t < threads; ++t) pthread_join(pool[t], NULL);
        free(pool);
    }
    printf("%zu of %zu exist\n", (size_t)atomic_load(&existing), count);
    return 0;
}
