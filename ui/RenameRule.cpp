/*
 * Checks a new name in three steps and reports the first that fails, wrapped in a sentence naming
 * both names. An empty optional means that the rename may go ahead.
 */
#include "ui/RenameRule.h"

#include "session/Vocabulary.h"

namespace ui {
namespace {

std::optional<QString> WhyNotName(const QString& name, const QStringList& others) {
    // The calculator's characters are one byte each, Latin-1.
    const std::optional<std::string> bytes = kalix::session::Utf8ToLatin1(name.toStdString());
    if (!bytes)
        return QString("The calculator has no character %1")
            .arg(QString::fromStdString(
                kalix::session::FirstBeyondLatin1(name.toStdString()).value_or("")));
    if (const std::optional<std::string> why = kalix::session::WhyNotStorable(*bytes))
        return QString::fromStdString(*why);
    // The comparison is case-sensitive. OTHERS must leave out the object's own old name.
    if (others.contains(name)) return QString("This folder already holds an object of that name");
    return std::nullopt;
}

}  // namespace

std::optional<QString> WhyNotRenamed(const QString& oldName, const QString& newName,
                                     const QStringList& others) {
    const std::optional<QString> why = WhyNotName(newName, others);
    if (!why) return std::nullopt;
    // The three-argument arg() replaces in one pass, so a "%2" inside a name stays as typed.
    return QString("Cannot rename \u201C%1\u201D to \u201C%2\u201D.\n%3")
        .arg(oldName, newName, *why);
}

}  // namespace ui
