// The questions the window asks before anything is sent, as values the test answers the way a
// view would, and what goes to the calculator after each answer.
#include "tests/window/CoreFixture.h"
#include "window/Names.h"

namespace windowtest {
namespace {

using QuestionsTest = CoreTest;

const std::string kBytes = "0123456789abcdef";  // longer than an object's 9-byte head

// Sends three files, two of whose names are in use, once for each way of answering, and compares
// the number of questions and the calculator's contents afterwards.
TEST_F(QuestionsTest, NamesInUseAreAskedAboutWithReplaceSkipKeepBothAndForAll) {
    struct Case {
        const char* name;
        ChoiceKind answer;
        bool forAll;
        // Cancel ends the whole send at the first question and an answer for all covers Notes too,
        // so both give 1. Replace without for all is asked for Hello and again for Notes, which
        // gives 2.
        std::size_t questions;  // how many were asked for the two files in use
        bool helloReplaced;
        bool keptBoth;  // Hello1 and Notes1 stored beside them
    };
    for (const Case& c : {Case{"cancel", ChoiceKind::Cancel, false, 1, false, false},
                          Case{"skip for all", ChoiceKind::Skip, true, 1, false, false},
                          Case{"replace each", ChoiceKind::Replace, false, 2, true, false},
                          Case{"keep both for all", ChoiceKind::KeepBoth, true, 1, false, true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts over, because an earlier one may have replaced Hello or stored Hello1
        // and Notes1, which would change what is in use.
        Restart();
        Connect();
        TempDir dir;
        // A copy of the content from before the send, so that the comparison after the answers
        // shows whether Hello was overwritten.
        const std::string before = *calc->Content("", "Hello");
        heard.questions.clear();
        // Fresh is not in use and is never asked about. It shows what an answer about the other
        // files does to a file that has no question of its own.
        core->SendFiles({WriteFile(dir.path / "Hello", kBytes),
                         WriteFile(dir.path / "Notes", kBytes),
                         WriteFile(dir.path / "Fresh", kBytes)});
        Settle();
        ASSERT_EQ(heard.questions.size(), 1u);
        EXPECT_EQ(heard.questions[0].kind, QuestionKind::NameInUse);
        EXPECT_EQ(heard.questions[0].names, std::vector<std::string>{"Hello"});
        // Counts the questions of this kind still to come after this one: Hello is being asked
        // about and Notes waits, so 1.
        EXPECT_EQ(heard.questions[0].later, 1) << "Notes follows: the view offers for all";
        EXPECT_EQ(heard.questions[0].choices,
                  (std::vector<ChoiceKind>{ChoiceKind::Cancel, ChoiceKind::Replace,
                                           ChoiceKind::Skip, ChoiceKind::KeepBoth}));
        // The first question is known to be there. The loop below answers what follows with the
        // same choice, which happens only in the "replace each" case, once for Notes.
        Answer(c.answer, c.forAll);
        while (core->PendingQuestion()) Answer(c.answer, c.forAll);
        EXPECT_EQ(heard.questions.size(), c.questions);
        // Only Replace may change Hello. Skip leaves it alone, and Keep Both stores the new bytes
        // as Hello1 instead.
        EXPECT_EQ(calc->Content("", "Hello") != before, c.helloReplaced);
        // Cancel drops the whole send, so even Fresh stays on the PC. After the other answers it
        // must arrive.
        EXPECT_EQ(calc->Content("", "Fresh").has_value(), c.answer != ChoiceKind::Cancel);
        EXPECT_EQ(calc->Content("", "Hello1").has_value(), c.keptBoth);
        EXPECT_EQ(calc->Content("", "Notes1").has_value(), c.keptBoth);
        EXPECT_TRUE(heard.failures.empty()) << heard.failures.front().Text();
        // The rows are the session's listing after the put.
        EXPECT_EQ(RowOf("Fresh").has_value(), c.answer != ChoiceKind::Cancel);
    }
}

TEST_F(QuestionsTest, NamesAreCheckedAgainstTheTargetFolderNotTheRowsShown) {
    Connect();
    TempDir dir;
    // The list shows the top folder, which holds Hello; GAMES is being read and holds none.
    core->ShowFolder({"GAMES"});
    // The test means something only while GAMES is still being read: the rows shown are then the
    // top folder's and hold a Hello that the target folder does not. Hence no Settle before the
    // send.
    ASSERT_EQ(core->State(), FolderState::Reading);
    core->SendFiles({WriteFile(dir.path / "Hello", kBytes)});
    Settle();
    EXPECT_TRUE(heard.questions.empty()) << "GAMES holds no Hello: nothing to ask";
    EXPECT_TRUE(calc->Content("GAMES", "Hello").has_value());
    // By now the rows are those of GAMES, so this is the Hello just stored there and not the one
    // of the top folder.
    EXPECT_TRUE(RowOf("Hello"));

    // And the other way round: the top folder shown, a name in use in GAMES is asked about.
    core->ShowFolder({});
    // The target is given apart from the folder shown, so the names to check against cannot come
    // from the rows.
    core->SendFilesTo({"GAMES"}, {WriteFile(dir.path / "Tetris", kBytes)});
    Settle();
    ASSERT_EQ(heard.questions.size(), 1u);
    EXPECT_EQ(heard.questions[0].names, std::vector<std::string>{"Tetris"});
    Answer(ChoiceKind::Cancel);
}

// A refused name puts the same file's question again until the answer is a name that can be
// stored. The file then goes under that name, with no failure reported.
TEST_F(QuestionsTest, ANameTheCalculatorCannotTakeIsAskedForUntilOneCan) {
    Connect();
    TempDir dir;
    core->SendFiles({WriteFile(dir.path / "my notes.txt", kBytes)});
    Settle();
    ASSERT_EQ(heard.questions.size(), 1u);
    const Question& asked = heard.questions[0];
    EXPECT_EQ(asked.kind, QuestionKind::NameRefused);
    EXPECT_EQ(asked.reason, "A name cannot hold spaces");
    // The suggestion is made from the file's own name without its space and its extension: "my
    // notes.txt" gives "mynotes".
    EXPECT_EQ(asked.suggestion, "mynotes");
    // The question carries the names already in the folder, so that a view can check what is typed
    // before it answers.
    EXPECT_NE(std::find(asked.taken.begin(), asked.taken.end(), "Hello"), asked.taken.end());
    // One name for each reason to refuse: a digit in front, a name already in use, and a space.
    for (const char* refused : {"9lives", "Hello", "a b"}) {
        Answer(ChoiceKind::UseName, false, refused);
        ASSERT_TRUE(core->PendingQuestion()) << refused << " is asked for again";
    }
    Answer(ChoiceKind::UseName, false, "MyNotes");
    EXPECT_EQ(calc->Content("", "MyNotes"), kBytes);
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(QuestionsTest, AFileShorterThanAnObjectsHeadIsRefusedBeforeAnythingIsSent) {
    Connect();
    TempDir dir;
    // Read after connecting, so that only bytes sent because of the files below can change the
    // count.
    const std::uint64_t sent = SettledBytes();
    // Lengths 0, 2 and 8. The last is the longest that is still too short for the 9-byte head.
    for (const std::string& bytes : {std::string(), std::string("ab"), std::string(8, 'x')}) {
        heard.failures.clear();
        // The good file comes first on purpose. If each file were checked only when its turn came,
        // Ok would already be on the calculator when Short was refused.
        core->SendFiles({WriteFile(dir.path / "Ok", kBytes), WriteFile(dir.path / "Short", bytes)});
        Settle();
        ASSERT_EQ(heard.failures.size(), 1u) << bytes.size() << " bytes";
        EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::PcFile);
        EXPECT_NE(heard.failures[0].Text().find("9-byte head"), std::string::npos);
    }
    EXPECT_EQ(SettledBytes(), sent) << "not even the file before it went";
    EXPECT_FALSE(calc->Content("", "Ok"));
}

TEST_F(QuestionsTest, DeleteAsksWithTheNamesAndTheFoldersAndSendsNothingBeforeTheAnswer) {
    Connect();
    // One object and one folder, so that the question has to tell them apart: names holds both,
    // folders only EMPTY.
    SelectNames({"Tiny", "EMPTY"});
    core->DeleteSelected();
    ASSERT_EQ(heard.questions.size(), 1u);
    EXPECT_EQ(heard.questions[0].kind, QuestionKind::Delete);
    EXPECT_EQ(heard.questions[0].names, (std::vector<std::string>{"Tiny", "EMPTY"}));
    EXPECT_EQ(heard.questions[0].folders, std::vector<std::string>{"EMPTY"});
    EXPECT_EQ(heard.questions[0].choices.front(), ChoiceKind::Cancel) << "the safe one first";
    Answer(ChoiceKind::Cancel);
    EXPECT_TRUE(calc->Content("", "Tiny"));

    // Nothing is selected again here: the selection must outlast the cancelled question for this
    // second request to ask about the same two rows.
    core->DeleteSelected();
    Answer(ChoiceKind::Delete);
    EXPECT_FALSE(calc->Content("", "Tiny"));
    EXPECT_FALSE(RowOf("Tiny"));
    EXPECT_FALSE(RowOf("EMPTY"));
    // Hello was not selected, so it must still be listed after the deletion.
    EXPECT_TRUE(RowOf("Hello"));
}

TEST_F(QuestionsTest, ARenameThatWouldLoseAnObjectIsRefusedAndANewFolderIsNamedInPlace) {
    Connect();
    const std::uint64_t sent = SettledBytes();
    // Notes exists in the same folder, so this rename would cost one of the two objects. It must
    // fail as Refused, and the byte count below shows that it never reached the calculator.
    core->Rename(*RowOf("Hello"), "Notes");
    Settle();
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::Refused);
    EXPECT_EQ(SettledBytes(), sent);

    // The same row with a free name goes through, which shows that the refusal was about the name
    // and not the row.
    core->Rename(*RowOf("Hello"), "Greeting");
    Settle();
    EXPECT_TRUE(RowOf("Greeting"));
    EXPECT_FALSE(RowOf("Hello"));

    core->NewFolder();
    Settle();
    ASSERT_TRUE(heard.newFolderRow);
    // The row reported is an index into the rows as listed after the folder was made. It must also
    // be selected, ready for its name to be typed.
    EXPECT_EQ(core->Rows()[*heard.newFolderRow].calcName, "NEWDIR");
    EXPECT_TRUE(core->Selected(*heard.newFolderRow));
}

TEST_F(QuestionsTest, PcNamesInUseAreAskedAboutWhenCopyingToAFolder) {
    Connect();
    TempDir dir;
    // Two of the three names already exist on the PC side, with content that tells an untouched
    // file from a fetched one. Xv has no file there and so no question.
    WriteFile(dir.path / "Hello", "old");
    WriteFile(dir.path / "Notes", "old");
    SelectNames({"Hello", "Notes", "Xv"});
    // Stays without a value until the callback runs, so a call that never came differs from one
    // that brought an empty list.
    std::optional<std::vector<std::string>> copied;
    core->FetchSelected(dir.path.string(), true,
                        [&](std::optional<std::vector<std::string>> paths) { copied = paths; });
    Settle();
    ASSERT_EQ(heard.questions.size(), 1u);
    EXPECT_EQ(heard.questions[0].kind, QuestionKind::PcNameInUse);
    EXPECT_EQ(heard.questions[0].later, 1);
    // Answered for this file alone, so that Notes still gets a question of its own.
    Answer(ChoiceKind::KeepBoth);    // Hello
    Answer(ChoiceKind::Skip, true);  // Notes, and any after it
    ASSERT_TRUE(copied);
    // The paths are those of the files written, Hello (2) and Xv. The skipped Notes is not among
    // them.
    EXPECT_EQ(copied->size(), 2u);
    // On the PC, Keep Both adds a number in brackets, "Hello (2)", where the calculator's side
    // makes Hello1.
    std::ifstream kept(dir.path / "Hello (2)", std::ios::binary);
    EXPECT_TRUE(kept.good());
    std::ifstream notes(dir.path / "Notes", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(notes)), {});
    EXPECT_EQ(text, "old") << "skipped";
    EXPECT_TRUE(fs::exists(dir.path / "Xv"));
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// The words every view shows: what each question says follows what it offers and how many of
// its kind follow.
TEST(QuestionWords, FollowTheChoicesTheNamesAndTheQuestionsThatFollow) {
    struct Case {
        const char* what;
        Question question;
        std::string text;
        std::string detailHas;
        std::string detailLacks;
        std::string forAll;
    };
    // Builds a question with only the fields the wording depends on. The texts are left for Word
    // to fill in.
    const auto asked = [](QuestionKind kind, std::vector<std::string> names,
                          std::vector<ChoiceKind> choices, int later = 0) {
        Question question;
        question.kind = kind;
        question.names = std::move(names);
        question.choices = std::move(choices);
        question.later = later;
        return question;
    };
    // With later at 1 the for-all text speaks of "the other name". The next question has 3 and
    // must give the number and the plural.
    const Question folderInUse =
        asked(QuestionKind::NameInUse, {"GAMES"},
              {ChoiceKind::Cancel, ChoiceKind::Replace, ChoiceKind::Skip}, 1);
    const Question fileInUse =
        asked(QuestionKind::NameInUse, {"Notes"},
              {ChoiceKind::Cancel, ChoiceKind::Replace, ChoiceKind::Skip, ChoiceKind::KeepBoth}, 3);
    Question many = asked(QuestionKind::Delete, {}, {ChoiceKind::Cancel, ChoiceKind::Delete});
    // Fourteen names, N1 to N14, are more than the detail lists: it stops at N12 and counts the
    // other 14 - 12 = 2. The names must therefore not include N13.
    for (int i = 1; i <= 14; ++i) many.names.push_back("N" + std::to_string(i));
    many.folders = {"N2"};
    const Question job = asked(QuestionKind::CancelJob, {"Backing Up"},
                               {ChoiceKind::KeepRunning, ChoiceKind::EndJob});
    Case cases[] = {
        {"a folder in use: no Keep Both", folderInUse,
         "\u201CGAMES\u201D is already on the calculator in this folder. Replace it?", "Skip",
         "Keep Both", "Do the same for the other name in use"},
        {"a file in use", fileInUse,
         "\u201CNotes\u201D is already on the calculator in this folder. Replace it?",
         "Keep Both stores the file under the next free name", "",
         "Do the same for the other 3 names in use"},
        {"fourteen to delete", many, "Delete these 14 items from the calculator?",
         "N12\nand 2 more\n\n\u201CN2\u201D is a folder: everything in it is deleted too.", "N13",
         ""},
        {"a job", job, "Cancel \u201CBacking Up\u201D? What has arrived whole so far is kept.", "",
         "", ""},
    };
    // The cases are not const because Word writes text, detail and forAllText into the question it
    // is given.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Word(c.question);
        EXPECT_EQ(c.question.text, c.text);
        EXPECT_NE(c.question.detail.find(c.detailHas), std::string::npos) << c.question.detail;
        // An empty text is found in every string, so without this test a case that rules nothing
        // out would fail.
        if (!c.detailLacks.empty()) {
            EXPECT_EQ(c.question.detail.find(c.detailLacks), std::string::npos)
                << c.question.detail;
        }
        EXPECT_EQ(c.question.forAllText, c.forAll);
    }
}

TEST(QuestionWords, AnotherNameIsCheckedAsTheCalculatorStoresIt) {
    const std::vector<std::string> taken = {"Tiny", "Good"};
    const std::pair<const char*, std::optional<std::string>> names[] = {
        {"MyFile", std::nullopt},
        {"caf\u00e9", std::nullopt},  // é is one Latin-1 byte
        {"2x", "A name cannot start with a digit"},
        {"My File", "A name cannot hold spaces"},
        {"Tiny", "The name is in use in this folder"},
        {"\u4e2d", "The name holds characters that the calculator cannot take"},
    };
    for (const auto& [typed, why] : names) EXPECT_EQ(WhyNotTheName(typed, taken), why) << typed;
}

}  // namespace
}  // namespace windowtest
