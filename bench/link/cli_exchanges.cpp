// Wall time of `tethra --demo version` and `tethra --demo ls` beside the protocol's floor: the
// sum of the fixed waits of each step (150 ms before every read, 200 ms read time-out of a
// quiet drain pass, 20 ms after a command letter, 800 ms after "L").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDrainPass = 150 + 200;
constexpr int kCommand = kDrainPass + 20;    // SendCommand
constexpr int kReply = 3 * 150;              // header, data, checksum reads
constexpr int kFrameSent = 150;              // the acknowledgement read
constexpr int kVersion = kCommand + kReply;  // OpenLine's "V"
constexpr int kChangeDir = kCommand + kFrameSent;
constexpr int kList = kChangeDir + kCommand + 800 + kReply;

double RunMs(const std::string& args, int runs) {
    const std::string command = std::string(TETHRA_BINARY) + " --demo " + args + " >/dev/null";
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

void Report(const char* name, double wallMs, int floorMs) {
    std::printf("%-14s wall %7.1f ms   floor %5d ms   ratio %.3f\n", name, wallMs, floorMs,
                wallMs / floorMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    Report("tethra version", RunMs("version", runs), kVersion);
    Report("tethra ls", RunMs("ls", runs), kVersion + kList);
    return 0;
}
