#include "cli/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "cli/ClassSet.h"
#include "cli/CommandTable.h"

namespace {

namespace session = kalix::session;

// "auto" in any case is the word; anything else is a port's path, which keeps its case.
session::PortChoice PortChoiceOf(const std::string& word) {
    std::string lowered = word;
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "auto") return session::AutoPort{};
    return word;
}

bool IsAllPorts(std::string word) {
    std::ranges::transform(word, word.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word == "all";
}

// "PORT,PORT,...": the ports of a class set; one port is none.
std::vector<std::string> PortListOf(const std::string& word) {
    if (word.find(',') == std::string::npos) return {};
    std::vector<std::string> ports;
    for (std::size_t from = 0;;) {
        const std::size_t comma = word.find(',', from);
        ports.push_back(word.substr(from, comma - from));
        if (ports.back().empty()) throw UsageError("An empty port in -p " + word);
        if (comma == std::string::npos) return ports;
        from = comma + 1;
    }
}

std::optional<session::LineSpeed> LineSpeedOf(const std::string& word) {
    int bitsPerSecond = 0;
    const auto [end, error] =
        std::from_chars(word.data(), word.data() + word.size(), bitsPerSecond);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return session::SpeedOf(bitsPerSecond);
}

// Reads the words one by one; an option's value is the word after it, or what follows "=".
class Words {
  public:
    explicit Words(const std::vector<std::string>& argv) : argv_(argv) {}
    bool More() const { return i_ < argv_.size(); }
    // The next word; an option "--name=VALUE" comes as "--name" with the value kept for Value.
    std::string Next() {
        std::string word = argv_[i_++];
        attached_.reset();
        const std::size_t eq = word.find('=');
        if (word.starts_with("--") && eq != std::string::npos) {
            attached_ = word.substr(eq + 1);
            word.resize(eq);
        }
        return word;
    }
    std::string Value(const std::string& option, const std::string& what) {
        if (attached_) return *std::exchange(attached_, std::nullopt);
        if (!More()) throw UsageError("Option " + option + " needs " + what);
        return argv_[i_++];
    }
    // A flag given "=VALUE" is a mistake, not something to ignore.
    void NoValue(const std::string& option) const {
        if (attached_) throw UsageError("Option " + option + " takes no value");
    }

  private:
    const std::vector<std::string>& argv_;
    std::size_t i_ = 0;
    std::optional<std::string> attached_;
};

// Takes one of the tool's own options; false when the word is none of them.
bool TakeToolOption(const std::string& word, Words& words, Options& o) {
    if (word == "-p" || word == "--port") {
        const std::string value = words.Value(word, "a value");
        o.allPorts = IsAllPorts(value);
        o.ports = PortListOf(value);
        o.port = PortChoiceOf(value);
    } else if (word == "--labels") {
        o.labelsFile = words.Value(word, "a file");
    } else if (word == "-s" || word == "--speed") {
        const std::string speed = words.Value(word, "a value");
        const std::optional<session::LineSpeed> known = LineSpeedOf(speed);
        if (!known)
            throw UsageError("Unknown speed " + speed + " (" + SpeedWords(", ", " or ") + ")");
        o.speed = *known;
    } else if (word == "-v" || word == "--verbose") {
        o.verbose = true;
    } else if (word == "-q" || word == "--quiet") {
        o.quiet = true;
    } else if (word == "--demo") {
        o.demo = true;
    } else if (word == "-h" || word == "--help") {
        o.help = true;
    } else if (word == "--version") {
        o.version = true;
    } else if (word == "-b" || word == "--batch") {
        o.batch = words.Value(word, "a file (\"-\": standard input)");
        return true;
    } else {
        return false;
    }
    words.NoValue(word);
    return true;
}

}  // namespace

std::string SpeedWords(std::string_view separator, std::string_view lastSeparator,
                       std::string_view defaultMark) {
    const auto& speeds = kalix::session::kLineSpeeds;
    std::string words;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        if (i > 0) words += i + 1 == speeds.size() ? lastSeparator : separator;
        words += std::to_string(kalix::session::BitsPerSecond(speeds[i]));
        if (i == 0) words += defaultMark;
    }
    return words;
}

namespace {

// The tool's command line (toolOptions) or one command of a session.
Options Parse(const std::vector<std::string>& argv, bool toolOptions) {
    Options o;
    Words words(argv);
    bool optionsEnded = false;
    while (words.More()) {
        const std::string word = words.Next();
        const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (isOption && o.command && o.command->FindOption(word)) {
            // An option's other name counts as the option.
            const CommandOption& option = *o.command->FindOption(word);
            if (option.takes) {
                o.args.given[option.name] = words.Value(word, option.takes);
            } else {
                words.NoValue(word);
                o.args.given[option.name] = "";
            }
        } else if (isOption) {
            // A value-taking option takes its value here, before the value could pass for the
            // command's name.
            if (!toolOptions || !TakeToolOption(word, words, o))
                throw UsageError(o.command ? "Unknown option " + word + " for " + o.command->name
                                           : "Unknown option " + word);
        } else if (!o.command) {
            o.command = &FindCommand(word, !toolOptions);
        } else {
            o.args.plain.push_back(word);
        }
    }
    if (o.help || o.version) return o;
    if (o.batch && o.command)
        throw UsageError("No command goes with -b FILE: the commands are in FILE");
    if (!o.batch) {
        if (!o.command) throw UsageError("No command given");
        CheckArguments(*o.command, o.args);
    }
    CheckClassSetOptions(o);
    return o;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& argv) {
    return Parse(argv, true);
}

Options ParseCommandWords(const std::vector<std::string>& words) {
    return Parse(words, false);
}
