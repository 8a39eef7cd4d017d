// The physical memory a set of processes holds: every resident page of every process given is
// looked up in /proc/PID/pagemap and counted once, however many of the processes (or of their
// mappings) share it. Unlike PSS this does not move with what else on the machine maps the same
// libraries: a page shared with an outside process counts in full, a page shared inside the set
// counts once.
//
//   bench_unique_pages PID...            # "unique_kb N" and "pss_kb N" (summed PSS, for beside it)
//   bench_unique_pages --by-file PID...  # also the unique kB per mapped file, largest first
//
// Page frame numbers are only shown to a reader with CAP_SYS_ADMIN; without it the program says
// so and exits with status 2. Processes that are gone by the time they are read are skipped.
// Single-threaded.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kPageKb = 4, kMaxLabels = 4096, kChunkPages = 4096 };

struct page {
  uint64_t frame;
  uint32_t label;
};

static struct page* pages;
static size_t page_count, page_capacity;
static char* labels[kMaxLabels];
static size_t label_count;
static int saw_zero_frames;

static uint32_t label_of(const char* path) {
  const char* name = (*path == '\0') ? "[anonymous]" : path;
  if (*name == '/') {
    const char* slash = strrchr(name, '/');
    name = slash + 1;
  }
  for (size_t i = 0; i < label_count; ++i)
    if (strcmp(labels[i], name) == 0) return (uint32_t)i;
  if (label_count == kMaxLabels) return 0;
  labels[label_count] = strdup(name);
  if (!labels[label_count]) {
    perror("bench_unique_pages");
    exit(1);
  }
  return (uint32_t)label_count++;
}

static void add_page(uint64_t frame, uint32_t label) {
  if (page_count == page_capacity) {
    page_capacity = page_capacity ? page_capacity * 2 : 65536;
    pages = realloc(pages, page_capacity * sizeof *pages);
    if (!pages) {
      perror("bench_unique_pages");
      exit(1);
    }
  }
  pages[page_count].frame = frame;
  pages[page_count].label = label;
  ++page_count;
}

static void read_range(int pagemap, uint64_t start, uint64_t end, uint32_t label) {
  static uint64_t entries[kChunkPages];
  const long page_size = sysconf(_SC_PAGESIZE);
  for (uint64_t at = start; at < end;) {
    uint64_t n = (end - at) / (uint64_t)page_size;
    if (n > kChunkPages) n = kChunkPages;
    const off_t offset = (off_t)(at / (uint64_t)page_size * sizeof(uint64_t));
    const ssize_t got = pread(pagemap, entries, n * sizeof(uint64_t), offset);
    if (got <= 0) return;
    const size_t read_pages = (size_t)got / sizeof(uint64_t);
    for (size_t i = 0; i < read_pages; ++i) {
      const uint64_t e = entries[i];
      if (!(e >> 63 & 1)) continue;  // not present (no swap on the machines measured)
      const uint64_t frame = e & ((UINT64_C(1) << 55) - 1);
      if (frame == 0) {
        saw_zero_frames = 1;
        continue;
      }
      add_page(frame, label);
    }
    at += read_pages * (uint64_t)page_size;
  }
}

// Reads one process: its mappings with resident pages (from smaps, so the large reserved and
// never-touched ranges are skipped) and its summed PSS. Returns the PSS in kB, 0 if it is gone.
static long read_process(const char* pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%s/smaps", pid);
  FILE* smaps = fopen(path, "r");
  if (!smaps) return 0;
  snprintf(path, sizeof path, "/proc/%s/pagemap", pid);
  const int pagemap = open(path, O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) {
    fclose(smaps);
    return 0;
  }
  char line[4096];
  uint64_t start = 0, end = 0;
  uint32_t label = 0;
  long pss = 0;
  while (fgets(line, sizeof line, smaps)) {
    uint64_t a, b;
    int name_at = 0;
    if (sscanf(line, "%" SCNx64 "-%" SCNx64 " %*s %*s %*s %*s %n", &a, &b, &name_at) == 2 &&
        name_at > 0) {
      start = a;
      end = b;
      char* name = line + name_at;
      name[strcspn(name, "\n")] = '\0';
      label = label_of(name);
      continue;
    }
    long kb;
    if (sscanf(line, "Rss: %ld kB", &kb) == 1 && kb > 0) read_range(pagemap, start, end, label);
    if (sscanf(line, "Pss: %ld kB", &kb) == 1) pss += kb;
  }
  close(pagemap);
  fclose(smaps);
  return pss;
}

static int by_frame(const void* a, const void* b) {
  const struct page* x = a;
  const struct page* y = b;
  return (x->frame > y->frame) - (x->frame < y->frame);
}

struct label_total {
  uint32_t label;
  size_t pages;
};

static int by_pages_desc(const void* a, const void* b) {
  const struct label_total* x = a;
  const struct label_total* y = b;
  return (x->pages < y->pages) - (x->pages > y->pages);
}

int main(int argc, char** argv) {
  int by_file = 0;
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--by-file") == 0) {
    by_file = 1;
    first = 2;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: bench_unique_pages [--by-file] PID...\n");
    return 2;
  }
  long pss = 0;
  for (int i = first; i < argc; ++i) pss += read_process(argv[i]);
  if (saw_zero_frames && page_count == 0) {
    fprintf(stderr, "bench_unique_pages: page frame numbers hidden (needs CAP_SYS_ADMIN)\n");
    return 2;
  }
  qsort(pages, page_count, sizeof *pages, by_frame);
  size_t unique = 0;
  struct label_total* totals = calloc(label_count ? label_count : 1, sizeof *totals);
  if (!totals) {
    perror("bench_unique_pages");
    return 1;
  }
  for (size_t i = 0; i < label_count; ++i) totals[i].label = (uint32_t)i;
  for (size_t i = 0; i < page_count; ++i) {
    if (i > 0 && pages[i].frame == pages[i - 1].frame) continue;
    ++unique;
    ++totals[pages[i].label].pages;
  }
  printf("unique_kb %zu\npss_kb %ld\n", unique * kPageKb, pss);
  if (by_file) {
    qsort(totals, label_count, sizeof *totals, by_pages_desc);
    for (size_t i = 0; i < label_count && totals[i].pages > 0; ++i)
      printf("file %zu %s\n", totals[i].pages * kPageKb, labels[totals[i].label]);
  }
  free(totals);
  return 0;
}
