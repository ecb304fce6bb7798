#pragma once
#include <string>
#include <utility>

#include "link/CalcObject.h"

// Finds the directory named by names joined by "/" below the top directory ("" or "/": the
// top itself), listing each level on the way. Raises when a level does not exist, so that a
// wrong name never shows another directory.
kalix::TCalcObject& ResolveDirectory(kalix::TCalcObject& root, const std::string& dirPath);

// Splits "[DIR/]NAME" at its last "/".
std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath);

// The entry of that name in a listed directory, or nullptr.
kalix::TCalcObject* FindChild(kalix::TCalcObject& dir, const std::string& name);

// The calculator's 8-bit (Latin-1) form of a name typed in UTF-8; raises RaiseError for a name
// with characters outside Latin-1, which the calculator cannot hold.
std::string ToCalculatorName(const std::string& typed);
