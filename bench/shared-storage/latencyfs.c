/* latencyfs: a read-only pass-through FUSE file system that makes every request wait a
 * fixed time before it is answered, so that a local folder behaves like a share a round
 * trip away. Requests are served on many threads, so questions asked at the same time
 * wait at the same time, as they do on a real share.
 *
 * Usage: latencyfs SOURCE MOUNTPOINT [FUSE options] [-o delay_us=N,cache=S,negative=S,stats]
 *   delay_us  wait before each answer, in microseconds (default 1000)
 *   cache     seconds the kernel may keep entries and attributes (default 0: every
 *             path component is looked up again on every use, as on a share that
 *             revalidates; 3 is NFS's default attribute cache)
 *   negative  seconds the kernel may remember a name as missing (default 0)
 *   stats     print the number of requests answered, by kind, on standard error at exit
 *
 * Permission checks cost no round trip: the access request is left unimplemented (the
 * kernel stops asking after the first refusal) and default_permissions is not needed,
 * since with it the kernel would fetch the attributes again for every check.
 */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

struct options {
    const char* source;
    unsigned delay_us;
    double cache;
    double negative;
    int stats;
};

static struct options options = {NULL, 1000, 0.0, 0.0, 0};
static int source_fd = -1;

enum kind { GETATTR, READLINK, OPENDIR, READDIR, OPEN, READ, STATFS, KINDS };
static const char* const kind_names[KINDS] = {"getattr", "readlink", "opendir", "readdir",
                                              "open",    "read",     "statfs"};
static atomic_ulong answered[KINDS];

/* One round trip of the share. */
static void round_trip(enum kind kind) {
    atomic_fetch_add_explicit(&answered[kind], 1, memory_order_relaxed);
    if (options.delay_us == 0) return;
    struct timespec wait = {options.delay_us / 1000000, (long)(options.delay_us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
}

/* FUSE paths start with '/'; below the source folder they are relative to its descriptor. */
static const char* relative(const char* path) {
    while (*path == '/') ++path;
    return *path ? path : ".";
}

static void* lfs_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->entry_timeout = options.cache;
    cfg->attr_timeout = options.cache;
    cfg->negative_timeout = options.negative;
    cfg->kernel_cache = 0;
    return NULL;
}

static int lfs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    round_trip(GETATTR);
    const int result = fi ? fstat((int)fi->fh, st) : fstatat(source_fd, relative(path), st, AT_SYMLINK_NOFOLLOW);
    return result == -1 ? -errno : 0;
}

static int lfs_readlink(const char* path, char* buffer, size_t size) {
    round_trip(READLINK);
    if (size == 0) return -EINVAL;
    const ssize_t length = readlinkat(source_fd, relative(path), buffer, size - 1);
    if (length == -1) return -errno;
    buffer[length] = '\0';
    return 0;
}

struct open_folder {
    DIR* dir;
    struct dirent* pending; /* read but not yet handed out: the reply buffer was full */
    off_t offset;
};

static int lfs_opendir(const char* path, struct fuse_file_info* fi) {
    round_trip(OPENDIR);
    struct open_folder* folder = calloc(1, sizeof *folder);
    if (!folder) return -ENOMEM;
    const int fd = openat(source_fd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1 || !(folder->dir = fdopendir(fd))) {
        const int error = errno;
        if (fd != -1) close(fd);
        free(folder);
        return -error;
    }
    fi->fh = (uint64_t)(uintptr_t)folder;
    return 0;
}

static int lfs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)path;
    round_trip(READDIR);
    struct open_folder* folder = (struct open_folder*)(uintptr_t)fi->fh;
    if (offset != folder->offset) {
        seekdir(folder->dir, offset);
        folder->pending = NULL;
        folder->offset = offset;
    }
    for (;;) {
        if (!folder->pending) {
            errno = 0;
            folder->pending = readdir(folder->dir);
            if (!folder->pending) return errno ? -errno : 0;
        }
        const struct dirent* entry = folder->pending;
        struct stat st;
        enum fuse_fill_dir_flags fill_flags = 0;
        memset(&st, 0, sizeof st);
        /* One listing answers the attributes of all its entries, as READDIRPLUS does. */
        if ((flags & FUSE_READDIR_PLUS) &&
            fstatat(dirfd(folder->dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            fill_flags = FUSE_FILL_DIR_PLUS;
        } else {
            st.st_ino = entry->d_ino;
            st.st_mode = (mode_t)DTTOIF(entry->d_type);
        }
        const off_t next = telldir(folder->dir);
        if (fill(buffer, entry->d_name, &st, next, fill_flags)) return 0;
        folder->pending = NULL;
        folder->offset = next;
    }
}

static int lfs_releasedir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    struct open_folder* folder = (struct open_folder*)(uintptr_t)fi->fh;
    closedir(folder->dir);
    free(folder);
    return 0;
}

static int lfs_open(const char* path, struct fuse_file_info* fi) {
    round_trip(OPEN);
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    const int fd = openat(source_fd, relative(path), O_RDONLY | O_CLOEXEC | (fi->flags & O_NOFOLLOW));
    if (fd == -1) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int lfs_read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    round_trip(READ);
    const ssize_t length = pread((int)fi->fh, buffer, size, offset);
    return length == -1 ? -errno : (int)length;
}

static int lfs_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int lfs_statfs(const char* path, struct statvfs* st) {
    (void)path;
    round_trip(STATFS);
    return fstatvfs(source_fd, st) == -1 ? -errno : 0;
}

static const struct fuse_operations operations = {
    .init = lfs_init,
    .getattr = lfs_getattr,
    .readlink = lfs_readlink,
    .opendir = lfs_opendir,
    .readdir = lfs_readdir,
    .releasedir = lfs_releasedir,
    .open = lfs_open,
    .read = lfs_read,
    .release = lfs_release,
    .statfs = lfs_statfs,
};

#define OPTION(text, field) {text, offsetof(struct options, field), 1}
static const struct fuse_opt option_table[] = {
    OPTION("delay_us=%u", delay_us),
    OPTION("cache=%lf", cache),
    OPTION("negative=%lf", negative),
    OPTION("stats", stats),
    FUSE_OPT_END,
};

/* The first plain argument is the source folder; the rest go on to FUSE. */
static int take_source(void* data, const char* arg, int key, struct fuse_args* args) {
    (void)data;
    (void)args;
    if (key == FUSE_OPT_KEY_NONOPT && !options.source) {
        options.source = arg;
        return 0;
    }
    return 1;
}

static int has_option(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (strstr(argv[i], name)) return 1;
    return 0;
}

int main(int argc, char* argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, option_table, take_source) == -1) return 1;
    if (!options.source) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [-f] [-o delay_us=N,cache=S,negative=S,stats]\n", argv[0]);
        return 1;
    }
    source_fd = open(options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source_fd == -1) {
        fprintf(stderr, "%s: cannot open '%s': %s\n", argv[0], options.source, strerror(errno));
        return 1;
    }
    /* libfuse keeps at most 10 threads unless told otherwise: far fewer than the
     * questions a share has in flight. */
    if (!has_option(argc, argv, "max_threads=")) fuse_opt_add_arg(&args, "-omax_threads=512");
    if (!has_option(argc, argv, "max_idle_threads=")) fuse_opt_add_arg(&args, "-omax_idle_threads=128");
    /* Sleep the delay, not the delay plus the default 50 us of timer slack; the serving
     * threads inherit this. */
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    const int result = fuse_main(args.argc, args.argv, &operations, NULL);
    if (options.stats) {
        unsigned long total = 0;
        fprintf(stderr, "latencyfs requests:");
        for (int k = 0; k < KINDS; ++k) {
            const unsigned long n = atomic_load(&answered[k]);
            total += n;
            fprintf(stderr, " %s=%lu", kind_names[k], n);
        }
        fprintf(stderr, " total=%lu\n", total);
    }
    fuse_opt_free_args(&args);
    close(source_fd);
    return result;
}
