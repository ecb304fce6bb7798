// The shell's line editing through libedit's own interface.
#include "cli/LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "cli/ControlEscapes.h"
#include "cli/InterruptCatcher.h"

namespace {

// Characters, not bytes, of UTF-8 text: libedit counts its line so.
int CharacterCount(const std::string& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string CommonPrefix(const std::vector<std::string>& words) {
    std::string common = words.front();
    for (const std::string& word : words) {
        const auto [end, _] = std::mismatch(common.begin(), common.end(), word.begin(), word.end());
        common.erase(end, common.end());
    }
    // Never half a character.
    while (!common.empty() && (common.back() & 0xC0) == 0x80) common.pop_back();
    if (!common.empty() && (common.back() & 0x80)) common.pop_back();
    return common;
}

}  // namespace

class LineEditor::Impl {
  public:
    Impl(std::string historyFile, Completer completer)
        : historyFile_(std::move(historyFile)), completer_(std::move(completer)) {
        editLine_ = el_init("tethra", stdin, stdout, stderr);
        history_ = history_init();
        HistEvent event;
        history(history_, &event, H_SETSIZE, 1000);
        history(history_, &event, H_SETUNIQUE, 1);
        if (!historyFile_.empty()) history(history_, &event, H_LOAD, historyFile_.c_str());
        el_set(editLine_, EL_CLIENTDATA, this);
        el_set(editLine_, EL_EDITOR, "emacs");
        el_set(editLine_, EL_HIST, history, history_);
        el_set(editLine_, EL_PROMPT, &Impl::Prompt);
        el_set(editLine_, EL_GETCFN, &Impl::ReadCharacter);
        el_set(editLine_, EL_ADDFN, "tethra-complete", "Complete a word", &Impl::Complete);
        el_set(editLine_, EL_BIND, "^I", "tethra-complete", nullptr);
        // The user's own ~/.editrc, as every libedit program reads it.
        el_source(editLine_, nullptr);
        // Keys are read from a description of the terminal of our own that never blocks: the
        // terminal throws away what was typed when Ctrl+C comes, which may be after a wait
        // found a key and before its read, and a blocking read would then wait for the next
        // key. Setting O_NONBLOCK on standard input itself would change it for the calling
        // shell as well.
        char terminal[256];
        if (::ttyname_r(STDIN_FILENO, terminal, sizeof terminal) == 0)
            keys_ = ::open(terminal, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (keys_ < 0) keys_ = STDIN_FILENO;
    }
    ~Impl() {
        el_end(editLine_);
        history_end(history_);
        if (keys_ != STDIN_FILENO) ::close(keys_);
    }

    Outcome Read(const std::string& prompt, std::string& line) {
        prompt_ = prompt;
        int count = 0;
        const char* got = el_gets(editLine_, &count);
        if (!got || count <= 0) {
            if (InterruptCatcher::Interrupted()) return Outcome::Interrupted;
            return Outcome::End;
        }
        line.assign(got, static_cast<std::size_t>(count));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) Remember(line);
        return Outcome::Line;
    }

  private:
    void Remember(const std::string& line) {
        HistEvent event;
        history(history_, &event, H_ENTER, line.c_str());
        if (historyFile_.empty()) return;
        // Saved at once: a shell closed with its terminal keeps what was typed.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(historyFile_).parent_path(),
                                            ignored);
        history(history_, &event, H_SAVE, historyFile_.c_str());
    }

    static Impl& Of(EditLine* editLine) {
        void* self = nullptr;
        el_get(editLine, EL_CLIENTDATA, &self);
        return *static_cast<Impl*>(self);
    }

    static char* Prompt(EditLine* editLine) { return Of(editLine).prompt_.data(); }

    // Reads a character as libedit's own reader does, but Ctrl+C ends the line at once, also one
    // that comes while libedit is busy with the key before.
    static int ReadCharacter(EditLine* editLine, wchar_t* character) {
        const int keys = Of(editLine).keys_;
        std::mbstate_t state{};
        for (;;) {
            // As a read that the signal interrupted: libedit ends the line on EINTR alone.
            if (InterruptCatcher::Interrupted()) {
                errno = EINTR;
                return -1;
            }
            pollfd waits[] = {{keys, POLLIN, 0}, {InterruptCatcher::Descriptor(), POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (waits[0].revents == 0) {
                // Only the wake-up of a Ctrl+C that Clear forgot as it came.
                if (!InterruptCatcher::Interrupted()) InterruptCatcher::Clear();
                continue;
            }
            char byte = 0;
            const ssize_t n = ::read(keys, &byte, 1);
            if (n == 0) return 0;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return -1;
            }
            const std::size_t used = std::mbrtowc(character, &byte, 1, &state);
            if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of it to come
            if (used == static_cast<std::size_t>(-1)) {
                state = {};
                continue;
            }
            return 1;
        }
    }

    static unsigned char Complete(EditLine* editLine, int) {
        Impl& self = Of(editLine);
        const LineInfo* info = el_line(editLine);
        const std::string before(info->buffer, info->cursor);
        std::size_t start = before.size();
        std::vector<std::string> candidates = self.completer_(before, start);
        if (candidates.empty()) return CC_REFRESH_BEEP;
        const std::string typed = before.substr(start);
        std::string replacement = CommonPrefix(candidates);
        if (candidates.size() == 1 && !replacement.ends_with('/')) replacement += ' ';
        if (replacement.size() > typed.size() || (candidates.size() == 1 && replacement != typed)) {
            el_deletestr(editLine, CharacterCount(typed));
            el_insertstr(editLine, replacement.c_str());
            return CC_REFRESH;
        }
        // Nothing more in common: show what there is to choose from.
        std::fputc('\n', stdout);
        // A calculator name may hold terminal controls: shown escaped, as a listing shows it.
        for (const std::string& candidate : candidates)
            std::fprintf(stdout, "%s  ", EscapeControls(candidate).c_str());
        std::fputc('\n', stdout);
        return CC_REDISPLAY;
    }

    std::string historyFile_;
    Completer completer_;
    EditLine* editLine_ = nullptr;
    History* history_ = nullptr;
    std::string prompt_;
    int keys_ = -1;
};

LineEditor::LineEditor(std::string historyFile, Completer completer)
    : impl_(std::make_unique<Impl>(std::move(historyFile), std::move(completer))) {}

LineEditor::~LineEditor() = default;

LineEditor::Outcome LineEditor::Read(const std::string& prompt, std::string& line) {
    return impl_->Read(prompt, line);
}
