// Process settings of the benchmark programs, made first in each main:
// glibc's transparent-huge-page backing for large allocations and a
// writable Mesa shader cache, as the render tool runs with. llvmpipe backs
// every new texture and renderbuffer with fresh memory, and a render makes
// and deletes its objects every frame: without huge pages the page faults
// dominate the frame; without a shader cache both programs are compiled
// anew every frame. Either would measure the process, not the engine.
#pragma once

namespace vorlith {
namespace bench {

// Re-executes the program (/proc/self/exe, same arguments) with
// glibc.malloc.hugetlb=1 added to GLIBC_TUNABLES when it is not there yet:
// glibc reads the tunable only at process start. The re-executed process
// finds the setting (and the marker VORLITH_BENCH_REEXECUTED, so a failed
// tunable never loops) and goes on; setting the marker beforehand measures
// without huge pages. Then makes sure Mesa's shader cache folder can be
// written, else points MESA_SHADER_CACHE_DIR at a folder of our own under
// the temporary folder and says so once on standard error.
void PrepareProcess(char** argv);

}  // namespace bench
}  // namespace vorlith

// BENCHMARK_MAIN with the process settings made first.
#define VORLITH_BENCHMARK_MAIN()                                    \
    int main(int argc, char** argv)                                 \
    {                                                               \
        vorlith::bench::PrepareProcess(argv);                       \
        benchmark::Initialize(&argc, argv);                         \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))     \
            return 1;                                               \
        benchmark::RunSpecifiedBenchmarks();                        \
        benchmark::Shutdown();                                      \
        return 0;                                                   \
    }                                                               \
    static_assert(true, "")
