/* delayproxy: a TCP relay on the loopback that holds every chunk for half the given delay
 * in each direction, so that a request and its answer together wait the delay, as over a
 * link a round trip long. Chunks are held, not the connection: a client that keeps many
 * requests in flight gets them all answered one delay later, as on a real link.
 *
 * Usage: delayproxy [-d DELAY_US] [-t SECONDS] [-n CONNECTIONS] TARGET_PORT
 *   -d  round-trip delay in microseconds (default 1000)
 *   -t  the proxy ends by itself after this many seconds (default 3600)
 *   -n  connections it accepts in all before it stops listening (default 64)
 * It listens on 127.0.0.1 on a port the kernel picks and prints that port, alone on a line,
 * on standard output; it connects only to 127.0.0.1:TARGET_PORT. On SIGTERM, SIGINT, or
 * when its time is up it prints what it relayed on standard error and ends.
 */
#define _GNU_SOURCE

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { CHUNK = 64 * 1024, HELD_BYTES_MAX = 8 * 1024 * 1024 };

static long half_delay_ns = 500000;
static unsigned short target_port;
static volatile sig_atomic_t stop_requested;

static atomic_ulong connections;
static atomic_ulong chunks[2], bytes[2]; /* 0: client to server, 1: server to client */

struct chunk {
    struct chunk* next;
    struct timespec due;
    size_t length; /* 0: the sender closed its side */
    char data[];
};

/* One direction of one connection: a reader that stamps and queues what arrives, and a
 * writer that sends each chunk when its time has come. */
struct direction {
    int from, to, index;
    struct chunk *head, *tail;
    size_t held;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    struct relay* relay;
};

struct relay {
    struct direction ways[2];
    atomic_int threads_left;
    atomic_int broken;
};

static void add_ns(struct timespec* t, long ns) {
    t->tv_nsec += ns;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        ++t->tv_sec;
    }
}

/* Either end failing ends both directions at once. */
static void break_relay(struct relay* relay) {
    atomic_store(&relay->broken, 1);
    for (int i = 0; i < 2; ++i) {
        struct direction* way = &relay->ways[i];
        shutdown(way->from, SHUT_RDWR);
        pthread_mutex_lock(&way->lock);
        pthread_cond_broadcast(&way->changed);
        pthread_mutex_unlock(&way->lock);
    }
}

static void leave_relay(struct relay* relay) {
    if (atomic_fetch_sub(&relay->threads_left, 1) != 1) return;
    close(relay->ways[0].from);
    close(relay->ways[1].from);
    for (int i = 0; i < 2; ++i) {
        struct chunk* c = relay->ways[i].head;
        while (c) {
            struct chunk* next = c->next;
            free(c);
            c = next;
        }
        pthread_mutex_destroy(&relay->ways[i].lock);
        pthread_cond_destroy(&relay->ways[i].changed);
    }
    free(relay);
}

static void* read_side(void* arg) {
    struct direction* way = arg;
    for (;;) {
        struct chunk* c = malloc(sizeof *c + CHUNK);
        if (!c) {
            break_relay(way->relay);
            break;
        }
        ssize_t got;
        do got = read(way->from, c->data, CHUNK);
        while (got == -1 && errno == EINTR);
        if (got < 0 || atomic_load(&way->relay->broken)) {
            free(c);
            break_relay(way->relay);
            break;
        }
        c->length = (size_t)got;
        c->next = NULL;
        clock_gettime(CLOCK_MONOTONIC, &c->due);
        add_ns(&c->due, half_delay_ns);
        if (got > 0) {
            atomic_fetch_add(&chunks[way->index], 1);
            atomic_fetch_add(&bytes[way->index], (unsigned long)got);
        }
        pthread_mutex_lock(&way->lock);
        while (way->held > HELD_BYTES_MAX && !atomic_load(&way->relay->broken))
            pthread_cond_wait(&way->changed, &way->lock);
        if (way->tail) way->tail->next = c;
        else way->head = c;
        way->tail = c;
        way->held += c->length;
        pthread_cond_broadcast(&way->changed);
        pthread_mutex_unlock(&way->lock);
        if (got == 0) break;
    }
    leave_relay(way->relay);
    return NULL;
}

static int send_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
        if (sent == -1 && errno == EINTR) continue;
        if (sent <= 0) return -1;
        data += sent;
        length -= (size_t)sent;
    }
    return 0;
}

static void* write_side(void* arg) {
    struct direction* way = arg;
    for (;;) {
        pthread_mutex_lock(&way->lock);
        while (!way->head && !atomic_load(&way->relay->broken)) pthread_cond_wait(&way->changed, &way->lock);
        struct chunk* c = way->head;
        if (!c) {
            pthread_mutex_unlock(&way->lock);
            break;
        }
        way->head = c->next;
        if (!way->head) way->tail = NULL;
        way->held -= c->length;
        pthread_cond_broadcast(&way->changed);
        pthread_mutex_unlock(&way->lock);

        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &c->due, NULL) == EINTR) {
        }
        const size_t length = c->length;
        const int failed = length > 0 && send_all(way->to, c->data, length) == -1;
        free(c);
        if (failed) {
            break_relay(way->relay);
            break;
        }
        if (length == 0) {
            shutdown(way->to, SHUT_WR);
            break;
        }
    }
    leave_relay(way->relay);
    return NULL;
}

static int connect_target(void) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return -1;
    struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(target_port)};
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr*)&to, sizeof to) == -1) {
        close(fd);
        return -1;
    }
    return fd;
}

static void start_relay(int client) {
    const int server = connect_target();
    if (server == -1) {
        close(client);
        return;
    }
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    struct relay* relay = calloc(1, sizeof *relay);
    if (!relay) {
        close(client);
        close(server);
        return;
    }
    atomic_store(&relay->threads_left, 4);
    const int ends[2][2] = {{client, server}, {server, client}};
    for (int i = 0; i < 2; ++i) {
        struct direction* way = &relay->ways[i];
        way->from = ends[i][0];
        way->to = ends[i][1];
        way->index = i;
        way->relay = relay;
        pthread_mutex_init(&way->lock, NULL);
        pthread_cond_init(&way->changed, NULL);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    for (int i = 0; i < 2; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attr, read_side, &relay->ways[i]) != 0) {
            break_relay(relay);
            leave_relay(relay);
        }
        if (pthread_create(&thread, &attr, write_side, &relay->ways[i]) != 0) {
            break_relay(relay);
            leave_relay(relay);
        }
    }
    pthread_attr_destroy(&attr);
}

static void on_stop(int signal) {
    (void)signal;
    stop_requested = 1;
}

static void usage(const char* program) {
    fprintf(stderr, "usage: %s [-d DELAY_US] [-t SECONDS] [-n CONNECTIONS] TARGET_PORT\n", program);
}

int main(int argc, char* argv[]) {
    long delay_us = 1000, seconds = 3600, accept_max = 64;
    int option;
    while ((option = getopt(argc, argv, "d:t:n:")) != -1) {
        char* end = NULL;
        const long value = strtol(optarg, &end, 10);
        if (*end || value < 0 || (option != 'd' && option != 't' && option != 'n')) {
            usage(argv[0]);
            return 2;
        }
        if (option == 'd') delay_us = value;
        else if (option == 't') seconds = value;
        else accept_max = value;
    }
    if (optind + 1 != argc || delay_us > 10000000) {
        usage(argv[0]);
        return 2;
    }
    const long port = strtol(argv[optind], NULL, 10);
    if (port < 1 || port > 65535) {
        usage(argv[0]);
        return 2;
    }
    target_port = (unsigned short)port;
    half_delay_ns = delay_us * 500L;
    /* Hold each chunk the delay, not the delay plus the default 50 us of timer slack. */
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    struct sigaction action = {.sa_handler = on_stop};
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in at = {.sin_family = AF_INET, .sin_port = 0};
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t at_length = sizeof at;
    if (listener == -1 || bind(listener, (struct sockaddr*)&at, sizeof at) == -1 || listen(listener, 16) == -1 ||
        getsockname(listener, (struct sockaddr*)&at, &at_length) == -1) {
        fprintf(stderr, "delayproxy: cannot listen on 127.0.0.1: %s\n", strerror(errno));
        return 1;
    }
    printf("%u\n", ntohs(at.sin_port));
    fflush(stdout);

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
    while (!stop_requested) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
            break;
        struct pollfd waiting = {.fd = listener, .events = POLLIN};
        if (atomic_load(&connections) >= (unsigned long)accept_max) waiting.fd = -1;
        if (poll(&waiting, 1, 200) <= 0 || !(waiting.revents & POLLIN)) continue;
        const int client = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (client == -1) continue;
        atomic_fetch_add(&connections, 1);
        start_relay(client);
    }
    fprintf(stderr, "delayproxy: connections=%lu up_chunks=%lu up_bytes=%lu down_chunks=%lu down_bytes=%lu\n",
            atomic_load(&connections), atomic_load(&chunks[0]), atomic_load(&bytes[0]), atomic_load(&chunks[1]),
            atomic_load(&bytes[1]));
    return 0;
}
