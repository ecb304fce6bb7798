#pragma once
#include <string>
#include <utility>

#include "CalcObject.h"

// Finds the directory named by names joined by "/" below the top directory ("" or "/": the
// top itself), listing each level on the way. Raises when a level does not exist, so that a
// wrong name never shows another directory.
TCalcObject& ResolveDirectory(TCalcObject& root, const std::string& dirPath);

// Splits "[DIR/]NAME" at its last "/".
std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath);

// The entry of that name in a listed directory, or nullptr.
TCalcObject* FindChild(TCalcObject& dir, const std::string& name);
