#pragma once
// The shell's input: a line at a time with editing, history kept in a file between runs and
// Tab completion (libedit); on Windows a plain line without editing.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LineEditor {
  public:
    // What may stand in place of the text from wordStart to the cursor: whole words as they are
    // to be typed; one that ends in "/" is a folder, which takes no blank after it.
    using Completer = std::function<std::vector<std::string>(const std::string& beforeCursor,
                                                             std::size_t& wordStart)>;
    // historyFile: empty keeps no history.
    LineEditor(std::string historyFile, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    enum class Outcome {
        Line,         // a line was entered
        Interrupted,  // Ctrl+C at the prompt: the line typed so far is dropped
        End,          // Ctrl+D on an empty line, or the end of the input
    };
    Outcome Read(const std::string& prompt, std::string& line);

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};
