#include "sim/CommandLine.h"

#include <charconv>
#include <variant>
#include <vector>

#include "link/NameRule.h"

namespace sim {
namespace {

struct Name {  // a quoted name the calculator can store under
    std::string text;
};
struct Expression {  // quoted, but the calculator reads it as something other than one name
    std::string text;
};
struct Binary {
    unsigned long value;
};
using Value = std::variant<double, Binary, Name, Expression, Entry>;

struct Failure {
    std::string message;
};

// The two library calls of the put clean-up text rebuild the object just received from its
// bytes. Here the bytes already are the object, so they only keep the stack's shape: the first
// leaves a number above the object, the second takes it away again.
constexpr unsigned long kRebuildStart = 0x100002;
constexpr unsigned long kRebuildEnd = 0x100003;

// Words split at spaces; a quoted name is one word with its quotes and may follow another word
// directly ("PURGE'NEW'"); "#" and the number after it are one word.
std::optional<std::vector<std::string>> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        if (word.empty()) return;
        if (!words.empty() && words.back() == "#")
            words.back() += word;
        else
            words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            finish();
        } else if (c == '\'') {
            finish();
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            words.push_back(text.substr(i, close + 1 - i));
            i = close;
        } else {
            word.push_back(c);
        }
    }
    finish();
    return words;
}

std::optional<double> Real(const std::string& word) {
    // A number has a digit first or after its sign; from_chars would also take "inf" and "nan".
    if (word.find_first_of("0123456789") > 1) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// "#100002h": a binary integer in hexadecimal.
std::optional<Binary> BinaryInteger(const std::string& word) {
    if (word.size() < 3 || word.front() != '#' || word.back() != 'h') return std::nullopt;
    unsigned long value = 0;
    const char* last = word.data() + word.size() - 1;
    const auto [end, error] = std::from_chars(word.data() + 1, last, value, 16);
    if (error != std::errc() || end != last) return std::nullopt;
    return Binary{value};
}

class Machine {
  public:
    explicit Machine(Tree& tree) : tree_(tree) {}

    // Runs words [from, to); IFERR runs its THEN clause when a step of its own clause failed.
    void Run(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (words[i] != "IFERR") {
                Step(words[i]);
                continue;
            }
            std::size_t then = 0, end = 0;
            for (std::size_t j = i + 1, depth = 0; j < to && end == 0; ++j) {
                if (words[j] == "IFERR") ++depth;
                if (words[j] == "THEN" && depth == 0) then = j;
                if (words[j] == "END" && depth-- == 0) end = j;
            }
            if (then == 0 || end == 0) throw Failure{"Syntax Error"};
            try {
                Run(words, i + 1, then);
            } catch (const Failure&) {
                Run(words, then + 1, end);
            }
            i = end;
        }
    }

  private:
    template <class T>
    T* At(std::size_t level) {
        return level <= stack_.size() ? std::get_if<T>(&stack_[stack_.size() - level]) : nullptr;
    }

    // A command checks its arguments before it takes them: on an error they stay on the stack
    // for the error trap, as on the calculator.
    void Need(std::size_t n, const std::string& command) {
        if (stack_.size() < n) throw Failure{command + " Error: Too Few Arguments"};
    }
    [[noreturn]] static void BadArgument(const std::string& command) {
        throw Failure{command + " Error: Bad Argument Type"};
    }

    void Step(const std::string& word) {
        if (word.front() == '\'') {
            const std::string text = word.substr(1, word.size() - 2);
            if (kalix::WhyNotStorable(text))
                stack_.emplace_back(Expression{text});
            else
                stack_.emplace_back(Name{text});
        } else if (auto real = Real(word)) {
            stack_.emplace_back(*real);
        } else if (auto binary = BinaryInteger(word)) {
            stack_.emplace_back(*binary);
        } else if (word == "HOME") {
            tree_.Home();
        } else if (word == "DUP") {
            Need(1, word);
            stack_.push_back(stack_.back());
        } else if (word == "DROP") {
            Need(1, word);
            stack_.pop_back();
        } else if (word == "SWAP") {
            Need(2, word);
            std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
        } else if (word == "RCL") {
            Recall();
        } else if (word == "PURGE") {
            Purge();
        } else if (word == "PGDIR") {
            PurgeDirectory();
        } else if (word == "STO") {
            Store();
        } else if (word == "CRDIR") {
            CreateDirectory();
        } else if (word == "MEM") {
            stack_.emplace_back(static_cast<double>(tree_.FreeMemory()));
        } else if (word == "+") {
            Need(2, word);
            if (!At<double>(1) || !At<double>(2)) BadArgument(word);
            const double sum = *At<double>(2) + *At<double>(1);
            stack_.pop_back();
            stack_.back() = sum;
        } else if (word == "LIBEVAL") {
            LibraryCall();
        } else if (word == "NEWOB") {
            Need(1, word);
        } else if (!tree_.Enter(word)) {
            // A directory's name makes it current; anything else is not run here.
            throw Failure{word + " Error: Undefined Name"};
        }
    }

    void Recall() {
        Need(1, "RCL");
        const Name* name = At<Name>(1);
        if (!name) BadArgument("RCL");
        const Entry* e = tree_.Find(tree_.Current(), name->text);
        if (!e) throw Failure{"RCL Error: Undefined Name"};
        stack_.back() = *e;
    }

    void Purge() {
        Need(1, "PURGE");
        const Name* name = At<Name>(1);
        if (!name) BadArgument("PURGE");
        const Entry* e = tree_.Find(tree_.Current(), name->text);
        if (e && e->isDirectory) throw Failure{"PURGE Error: Directory Not Allowed"};
        if (e) tree_.Remove(name->text);
        stack_.pop_back();
    }

    void PurgeDirectory() {
        Need(1, "PGDIR");
        const Name* name = At<Name>(1);
        if (!name) BadArgument("PGDIR");
        const Entry* e = tree_.Find(tree_.Current(), name->text);
        if (!e) throw Failure{"PGDIR Error: Undefined Name"};
        if (!e->isDirectory) BadArgument("PGDIR");
        tree_.Remove(name->text);  // with everything in it
        stack_.pop_back();
    }

    void Store() {
        Need(2, "STO");
        const Name* name = At<Name>(1);
        const Entry* object = At<Entry>(2);
        if (!name || !object) BadArgument("STO");
        Entry stored = *object;
        stored.name = name->text;
        if (!tree_.Store(tree_.Current(), std::move(stored)))
            throw Failure{"STO Error: Directory Not Allowed"};
        stack_.resize(stack_.size() - 2);
    }

    // A new, empty directory in the current one; a name in use is an error, whatever it holds.
    void CreateDirectory() {
        Need(1, "CRDIR");
        const Name* name = At<Name>(1);
        if (!name) BadArgument("CRDIR");
        if (tree_.Find(tree_.Current(), name->text)) throw Failure{"CRDIR Error: Name Conflict"};
        tree_.Store(tree_.Current(), Entry{name->text, true, kDirectoryType, {}, {}});
        stack_.pop_back();
    }

    void LibraryCall() {
        Need(2, "LIBEVAL");
        const Binary* call = At<Binary>(1);
        if (!call) BadArgument("LIBEVAL");
        if (call->value == kRebuildStart && At<Entry>(2)) {
            stack_.back() = 0.0;
        } else if (call->value == kRebuildEnd && At<double>(2) && At<Entry>(3)) {
            stack_.resize(stack_.size() - 2);
        } else {
            throw Failure{"LIBEVAL Error: Bad Argument Value"};
        }
    }

    Tree& tree_;
    std::vector<Value> stack_;
};

}  // namespace

std::optional<std::string> RunCommandLine(Tree& tree, const std::string& text) {
    // The calculator reads the whole line before it runs any of it.
    const auto words = Words(text);
    if (!words) return "Syntax Error";
    try {
        Machine(tree).Run(*words, 0, words->size());
    } catch (const Failure& failure) {
        return failure.message;
    }
    return std::nullopt;
}

}  // namespace sim
