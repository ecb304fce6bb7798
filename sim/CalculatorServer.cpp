#include "sim/CalculatorServer.h"

#include <algorithm>
#include <random>
#include <utility>

#include "link/Wire.h"
#include "sim/ObjectBytes.h"
#include "support/StringPack.h"
#include "support/Utils.h"

namespace sim {
namespace {

using kalix::ACK;
using kalix::CAN;
using kalix::EOT;
using kalix::NAK;
using kalix::SOH;
using kalix::STX;

const std::string kCancel = {CAN, CAN};

constexpr std::size_t kShortBlock = 128;
constexpr std::size_t kLongBlock = 1024;

// Frames. The PC sends a frame 20 ms after its letter and again about half a second after a
// NAK; it answers a reply frame at once, or with a NAK after its header time-out and a drain
// (up to about 2.6 s with its 2000 ms time-out).
constexpr Ms kFirstFrameWait{2000};
constexpr Ms kFrameAgainWait{3000};
constexpr Ms kByteGap{1000};
constexpr int kFrameReads = 6;  // the PC writes a frame five times at most
constexpr Ms kReplyAnswerWait{4000};
constexpr Ms kNoiseAnswerWait{8000};
constexpr int kReplySendings = 5;
constexpr Ms kQuietBeforeNak{100};
constexpr Ms kDrainLimit{3000};

// Blocks. The PC's receiver NAKs a bad block after a drain, and a silent line every 2.5 s.
constexpr Ms kStartSignalWait{10000};
constexpr Ms kBlockAnswerWait{6000};
constexpr int kBlockSendings = 11;
constexpr int kEotSendings = 10;
constexpr int kEndlessBlocks = 1 << 20;
// The PC's sender repeats an unanswered block by itself after about 3 s.
constexpr Ms kStartSignalEvery{3000};
constexpr int kStartSignals = 5;
constexpr Ms kBlockGap{2000};
constexpr Ms kBlockSilence{5000};
constexpr int kSilences = 4;
constexpr int kBadBlocks = 10;

// Hostile lines.
constexpr Ms kBabbleLimit{kBabbleLimitMs};
constexpr Ms kEndlessPause{5};  // frames with wrong sums follow each other without a break
constexpr Ms kBurstPause{250};
constexpr std::size_t kBurstLength = 200;
constexpr Ms kChatterEvery{1000};
constexpr char kStray = '\xFF';

bool IsCommandLetter(std::uint8_t b) {
    return std::ranges::find(kalix::kCommandLetters, static_cast<char>(b)) !=
           kalix::kCommandLetters.end();
}

std::string Frame(const std::string& data) {
    std::string out;
    out.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out += data;
    out.push_back(static_cast<char>(ByteSum(data)));
    return out;
}

std::string CheckField(char startSignal, const std::string& data) {
    if (startSignal == kalix::kStartCrc) {
        const auto crc = CrcArc16(0, data) & 0xFFFF;
        return {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
    }
    if (startSignal == kalix::kStartNibbleCrc) {
        const auto crc = NibbleCRC(data) & 0xFFFF;
        return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
    }
    return {static_cast<char>(ByteSum(data))};
}

std::size_t CheckLength(char startSignal) {
    return startSignal == kalix::kStartSum ? 1 : 2;
}

// A burst of line garbage shaped like a torn frame: it announces a few bytes more than it
// holds, so a reader never takes it for a frame nor waits on a huge announced length, and its
// first byte is none a block receiver or sender could take for a control byte.
std::string Noise() {
    static std::mt19937 random{std::random_device{}()};
    const std::string letters = "abcdfhijknoqrstuwxyz0123456789#%&*+-/<>?@[]";
    const int k = std::uniform_int_distribution<int>(3, 7)(random);
    std::string out = {'\0', static_cast<char>(k)};
    for (int i = 0; i < k - 1; ++i)
        out.push_back(
            letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)]);
    return out;
}

// A frame that looks right until its checksum, which is wrong.
std::string FrameWithWrongSum() {
    std::string frame = Frame("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    frame.back() = static_cast<char>(frame.back() + 1);
    return frame;
}

// What a chatty device that is no calculator says: a line of status text.
std::string ChatterLine() {
    static std::mt19937 random{std::random_device{}()};
    return "$STATUS," + std::to_string(std::uniform_int_distribution<int>(0, 99999)(random)) +
           ",OK*7F\r\n";
}

}  // namespace

VirtualCalculator::Server::Server(std::shared_ptr<State> state, int bitRate)
    : state_(std::move(state)), line_(bitRate, state_->options.noise) {
    thread_ = std::thread([this] { Run(); });
}

VirtualCalculator::Server::~Server() {
    line_.Stop();
    thread_.join();
}

void VirtualCalculator::Server::Run() {
    try {
        if (state_->options.chatter) Chatter();
        std::optional<std::uint8_t> next;
        // The last exchange ran to its end, so the PC's next byte is its next letter. The quiet
        // spell before a letter is measured when our receiving side reads the bytes; one that
        // wakes late (a loaded machine, a sped-up clock) sees the PC's closing byte and its
        // next letter together, with the drain between them lost.
        bool ended = false;
        for (;;) {
            std::uint8_t letter = 0;
            if (next) {
                letter = *next;
                next.reset();
            } else {
                auto r = line_.ReadByte(Clock::now() + Ms(1000));
                if (!r) continue;
                const bool afterEnd = std::exchange(ended, false);
                if (!IsCommandLetter(r->byte) || !(r->afterQuiet || afterEnd)) continue;
                letter = r->byte;
            }
            try {
                ended = Serve(letter);
            } catch (const NewCommand& command) {
                next = command.letter;
            }
        }
    } catch (const Stopped&) {
    } catch (const std::exception&) {
        // The terminal itself failed; nothing is left to serve.
    }
}

std::string VirtualCalculator::Server::Hostile(const std::string& text) {
    if (!state_->Take(Fault::EscapeTexts)) return text;
    return kEscapesBefore + text + kEscapesAfter;
}

bool VirtualCalculator::Server::Serve(std::uint8_t letter) {
    if (!state_->online || state_->Take(Fault::Silence)) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->commandLetters.push_back(static_cast<char>(letter));
    }
    switch (letter) {
        case kalix::cmdVersion:
            return SendFrame(Hostile(state_->options.version));
        case kalix::cmdMemory: {
            std::unique_lock lock(state_->mutex);
            const std::string text = std::to_string(state_->tree.FreeMemory());
            lock.unlock();
            return SendFrame(Hostile(text));
        }
        case kalix::cmdList: {
            std::unique_lock lock(state_->mutex);
            std::string records = state_->tree.ListingRecords();
            lock.unlock();
            if (!records.empty() && state_->Take(Fault::NameTwice))
                records += records.substr(0, 8 + static_cast<unsigned char>(records[0]));
            return SendFrame(records);
        }
        case kalix::cmdExecute:
            if (auto text = ReadFrame()) {
                const bool ignored =
                    !text->starts_with("HOME") && state_->Take(Fault::IgnoreChange);
                const bool staysHome = text->starts_with("HOME") &&
                                       text->find_first_not_of(' ', 4) != std::string::npos &&
                                       state_->Take(Fault::StayHome);
                std::lock_guard lock(state_->mutex);
                state_->commandTexts.push_back(*text);
                if (staysHome)
                    state_->tree.Home();
                else if (!ignored)
                    state_->tree.Execute(*text);
                return true;
            }
            break;
        case kalix::cmdGet:
            if (auto name = ReadFrame()) return SendObject(*name);
            break;
        case kalix::cmdPut:
            if (auto name = ReadFrame()) return ReceiveObject(*name);
            break;
    }
    return false;
}

std::optional<std::uint8_t> VirtualCalculator::Server::Await(Clock::time_point deadline) {
    auto r = line_.ReadByte(deadline);
    if (!r) return std::nullopt;
    if (r->afterQuiet && IsCommandLetter(r->byte)) throw NewCommand{r->byte};
    return r->byte;
}

void VirtualCalculator::Server::SendNoiseIfDue() {
    if (state_->Take(Fault::Noise)) line_.Write(Noise());
}

std::optional<std::uint8_t> VirtualCalculator::Server::AwaitAnswer(Clock::time_point deadline) {
    std::optional<std::uint8_t> answer;
    while ((answer = Await(deadline)) && *answer != ACK && *answer != NAK && *answer != CAN) {
    }
    return answer;
}

void VirtualCalculator::Server::Babble(const std::string& burst, Ms pause) {
    const int closes = line_.PcCloses();
    const auto end = Clock::now() + kBabbleLimit;
    while (Clock::now() < end && line_.PcCloses() == closes) {
        line_.Write(burst);
        // What the PC says meanwhile goes unheard; a new command letter ends the babble.
        const auto until = Clock::now() + pause;
        while (Await(until)) {
        }
    }
}

void VirtualCalculator::Server::Chatter() {
    for (;;) {
        line_.Write(ChatterLine());
        const auto until = Clock::now() + kChatterEvery;
        while (line_.ReadByte(until)) {
        }
    }
}

void VirtualCalculator::Server::DropLineIfDue() {
    if (!state_->Take(Fault::LineDrop)) return;
    state_->lineDropped = true;
    line_.HangUp();
    throw Stopped{};
}

std::optional<std::string> VirtualCalculator::Server::ReadFrame() {
    Ms wait = kFirstFrameWait;
    for (int read = 0; read < kFrameReads; ++read, wait = kFrameAgainWait) {
        const auto first = Await(Clock::now() + wait);
        if (!first) return std::nullopt;
        const std::string second = line_.ReadBytes(1, kByteGap);
        if (second.size() == 1) {
            const std::size_t length = (*first << 8) | static_cast<std::uint8_t>(second[0]);
            const std::string data = line_.ReadBytes(length, kByteGap);
            const std::string sum = line_.ReadBytes(data.size() == length ? 1 : 0, kByteGap);
            if (sum.size() == 1 && static_cast<std::uint8_t>(sum[0]) == ByteSum(data)) {
                if (state_->Take(Fault::NakFrame)) {
                    line_.Write({NAK});
                    continue;
                }
                std::unique_lock lock(state_->mutex);
                const auto heard = state_->frameHeard;
                lock.unlock();
                if (heard) heard(data);
                line_.Write({ACK});
                return data;
            }
        }
        line_.Drain(kQuietBeforeNak, kDrainLimit);
        line_.Write({NAK});
    }
    return std::nullopt;
}

bool VirtualCalculator::Server::SendFrame(const std::string& data) {
    if (state_->Take(Fault::EndlessReply)) {
        Babble(FrameWithWrongSum(), kEndlessPause);
        return false;
    }
    if (state_->Take(Fault::FfBursts)) {
        Babble(std::string(kBurstLength, kStray), kBurstPause);
        return false;
    }
    std::string frame = Frame(data);
    if (state_->Take(Fault::StrayByte)) frame.insert(frame.begin(), kStray);
    if (state_->Take(Fault::Noise)) {
        // The garbage stands in for a lost first copy: the frame goes when the PC asks again.
        line_.Write(Noise());
        const auto deadline = Clock::now() + kNoiseAnswerWait;
        while (auto b = Await(deadline))
            if (*b == NAK) break;
    }
    for (int sending = 0; sending < kReplySendings; ++sending) {
        std::string out = frame;
        if (state_->Take(Fault::BadChecksum)) out.back() = static_cast<char>(out.back() + 1);
        line_.Write(out);
        frame = Frame(data);  // a stray byte goes once
        const auto deadline = Clock::now() + kReplyAnswerWait;
        std::optional<std::uint8_t> answer;
        while ((answer = Await(deadline)) && *answer != ACK && *answer != NAK) {
        }
        if (answer == ACK) return true;
    }
    return false;
}

bool VirtualCalculator::Server::SendObject(const std::string& name) {
    char check = 0;
    const auto startDeadline = Clock::now() + kStartSignalWait;
    while (check == 0) {
        const auto b = Await(startDeadline);
        if (!b || *b == CAN) return false;
        if (IsStartSignal(static_cast<char>(*b))) check = static_cast<char>(*b);
    }

    std::string content;
    {
        std::lock_guard lock(state_->mutex);
        const Entry* e = state_->tree.Find(state_->tree.Current(), name);
        if (e == nullptr || e->isDirectory) {
            line_.Write(kCancel);
            return false;
        }
        content = e->content;
    }

    // Sends one block or the EOT until the PC acknowledges it; false when the transfer ends.
    auto deliver = [&](const std::string& bytes, int sendings, bool isBlock) {
        for (int sending = 0; sending < sendings; ++sending) {
            std::string out = bytes;
            if (isBlock) {
                if (state_->Take(Fault::Cancel)) {
                    line_.Write(kCancel);
                    return false;
                }
                if (state_->Take(Fault::CorruptBlock)) out[3] = static_cast<char>(~out[3]);
                SendNoiseIfDue();
            }
            line_.Write(out);
            const auto deadline = Clock::now() + kBlockAnswerWait;
            auto answer = AwaitAnswer(deadline);
            // A lost ACK never arrived: wait on, and send the block again on a NAK or time-out.
            if (answer == ACK && isBlock && state_->Take(Fault::LosePcAck))
                answer = AwaitAnswer(deadline);
            if (answer == ACK) return true;
            if (answer == CAN) return false;
        }
        if (isBlock) line_.Write(kCancel);
        return false;
    };

    unsigned n = 1;
    for (std::size_t offset = 0; offset < content.size(); offset += kLongBlock, ++n) {
        std::string data = content.substr(offset, kLongBlock);
        data.resize(kLongBlock, '\0');
        std::string block = {STX, static_cast<char>(n & 0xFF), static_cast<char>(255 - (n & 0xFF))};
        block += data + CheckField(check, data);
        if (n > 1) {
            DropLineIfDue();
            if (state_->Take(Fault::StrayEot)) line_.Write({EOT});
            if (state_->Take(Fault::StrayCan)) line_.Write({CAN});
        }
        if (!deliver(block, kBlockSendings, true)) return false;
    }
    if (state_->Take(Fault::EndlessBlocks)) {
        // Until the PC stops it, or a bound that a test on any clock would never reach.
        for (int more = 0; more < kEndlessBlocks; ++more, ++n) {
            const std::string data(kLongBlock, '\x55');
            std::string block = {STX, static_cast<char>(n & 0xFF),
                                 static_cast<char>(255 - (n & 0xFF))};
            if (!deliver(block + data + CheckField(check, data), kBlockSendings, true))
                return false;
        }
    }
    return deliver(std::string{EOT}, kEotSendings, false);
}

bool VirtualCalculator::Server::ReceiveObject(const std::string& name) {
    const char check = state_->options.startSignal;
    std::string content;
    std::size_t lastBlockAt = std::string::npos;
    unsigned n = 1;
    bool started = false;
    int signals = 1, silences = 0, bad = 0;

    SendNoiseIfDue();
    line_.Write({check});
    for (;;) {
        const auto b = Await(Clock::now() + (started ? kBlockSilence : kStartSignalEvery));
        if (!b) {
            if (!started) {
                if (signals++ == kStartSignals) return false;
                line_.Write({check});
            } else {
                if (++silences > kSilences) return false;
                line_.Write({NAK});
            }
            continue;
        }
        if (*b == CAN) return false;
        if (*b == EOT) {
            line_.Write({ACK});
            break;
        }
        bool good = false, repeat = false;
        std::string data;
        if (*b == SOH || *b == STX) {
            started = true;
            silences = 0;
            const std::size_t length = *b == SOH ? kShortBlock : kLongBlock;
            const std::string body = line_.ReadBytes(2 + length + CheckLength(check), kBlockGap);
            const auto number = static_cast<std::uint8_t>(body.size() > 0 ? body[0] : 0);
            const auto complement = static_cast<std::uint8_t>(body.size() > 1 ? body[1] : 0);
            if (body.size() == 2 + length + CheckLength(check) && number == 255 - complement) {
                data = body.substr(2, length);
                const bool checked = body.substr(2 + length) == CheckField(check, data);
                good = checked && number == (n & 0xFF);
                repeat = checked && number == ((n - 1) & 0xFF);
            }
            if (good && state_->Take(Fault::CorruptBlock)) good = false;
        }
        if (good) {
            if (state_->Take(Fault::Cancel)) {
                line_.Write(kCancel);
                return false;
            }
            lastBlockAt = content.size();
            content += data;
            ++n;
            bad = 0;
            DropLineIfDue();
            if (state_->Take(Fault::LoseAck)) continue;
            SendNoiseIfDue();
            line_.Write({ACK});
        } else if (repeat) {
            line_.Write({ACK});  // our ACK was lost: the block is already kept
        } else {
            if (++bad > kBadBlocks) {
                line_.Write(kCancel);
                return false;
            }
            line_.Drain(kQuietBeforeNak, kDrainLimit);
            // Before the first block a NAK would be a start signal of its own.
            line_.Write({started ? char{NAK} : check});
        }
    }

    // The last block's trailing 0x00 bytes are the PC's fill.
    if (lastBlockAt != std::string::npos) {
        std::size_t end = content.size();
        while (end > lastBlockAt && content[end - 1] == '\0') --end;
        content.resize(end);
    }
    std::lock_guard lock(state_->mutex);
    const unsigned type = TypeOfBytes(content);
    state_->tree.Store(state_->tree.Current(), Entry{name, false, type, std::move(content), {}});
    return true;
}

}  // namespace sim
