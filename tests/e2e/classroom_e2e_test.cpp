// The classroom controls on the real program: the command line's exit statuses
// and first lines, prepared scenarios run reproducibly on a pseudo-terminal, and
// a typed scenario saved and loaded again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "process.h"
#include "pty_session.h"
#include "scenario.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

// Starts the built program as a separate process and judges it by what a user would see: exit
// status, standard output, standard error and saved files. Most tests write a scenario or a list
// of typed answers into a scratch folder, hand its path to the program through runProgram, and
// search the captured text. Tests that save a scenario go on to read the file, and several load it
// again to show that nothing was lost on the way. Small helpers cut the timeline or the summary
// out of the output, so that two runs can be compared without the text around them. The last test
// uses a pseudo-terminal and compares the rows of its transcript instead.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file of this test process's folder, which goes when the process ends.
fs::path scratch(const std::string& name) {
    // Created on the first call and shared by all later ones, so every test of the process works
    // in the same folder. A name used twice means the same file, which is why the tests give their
    // scenarios names of their own.
    static const ScratchFolder folder("classroom-e2e");
    return folder.path() / name;
}

// Runs the program with arguments, standard input from `input` (a file path, or
// /dev/null), standard output and error each into a file of their own.
Outcome runProgram(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    // These two names are the same for every run, so a run replaces the output of the one before.
    // That is fine as long as runs follow one another and the text is read back before the next
    // one starts, as happens below.
    const std::string outPath = scratch("out").string();
    const std::string errPath = scratch("err").string();
    // The program's path goes first, as argv[0]; the caller's arguments follow in their order.
    std::vector<std::string> argv = {QVARO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome outcome;
    outcome.status = runWithFiles(argv, environmentWith({}), input, outPath, errPath);
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

// Text without a newline comes back whole, since find then gives npos and substr takes everything;
// empty text gives an empty line.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

fs::path writeScenario(const std::string& name, const std::string& text) {
    const fs::path path = scratch(name);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before any program is started on it. Binary mode keeps the newlines as written, and an older
    // file of the same name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(CommandLineDialogue, ExitStatusAndFirstLineOfEachCommandLine) {
    const std::string good = writeScenario("good.txt", "0 text hi\n").string();
    const std::string late = writeScenario("late.txt", "\n1 text hi\n").string();
    const std::string badSetup =
        writeScenario("bad-setup.txt", "seed 7\nusers ten\n0 text hi\n").string();
    // Joining an empty name leaves a trailing separator, and parent_path takes it off again, which
    // gives the scratch folder itself. The cases below use it as a path that exists but is not a
    // file.
    const std::string folder = scratch("").parent_path().string();
    // One row for each command line. The row with -h and a bad --users value expects status 2, so
    // asking for help does not hide an error in another option.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string outLine;  // first line of standard output
        std::string errLine;  // first line of standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: qvaro [OPTION]...", ""},
        {{"-h", "--users", "3x"},
         2,
         "",
         "qvaro: option --users expects a whole number of users "
         "from 1 to 9, not \"3x\" (try 'qvaro --help')"},
        {{"--version"}, 0, "qvaro 0.2.0", ""},
        {{"-V"}, 0, "qvaro 0.2.0", ""},
        {{"--speed", "nan"},
         2,
         "",
         "qvaro: option --speed expects a playback speed from 0.01 to 1000, not \"nan\" (try "
         "'qvaro --help')"},
        {{"--speed=1e999"},
         2,
         "",
         "qvaro: option --speed expects a playback speed from 0.01 to 1000, not \"1e999\" (try "
         "'qvaro --help')"},
        {{"--seed", "-1"},
         2,
         "",
         "qvaro: option --seed expects a whole number from 0 to 18446744073709551615, or "
         "\"random\", not \"-1\" (try 'qvaro --help')"},
        {{"lesson.txt"},
         2,
         "",
         "qvaro: unexpected argument \"lesson.txt\": the scenario file is given with --scenario "
         "FILE (try 'qvaro --help')"},
        {{"--scenario"},
         2,
         "",
         "qvaro: option --scenario expects FILE after it (try 'qvaro --help')"},
        {{"--diagram", "/no/such/folder/run.svg"},
         2,
         "",
         "qvaro: option --diagram cannot write \"/no/such/folder/run.svg\": folder "
         "\"/no/such/folder\" does not exist (try 'qvaro --help')"},
        {{"--html", folder},
         2,
         "",
         "qvaro: option --html cannot write \"" + folder + "\": is a folder (try 'qvaro --help')"},
        {{"-f", "/no/such/file.txt"},
         2,
         "",
         "/no/such/file.txt:1:1: expected a readable scenario file (No such file or directory)"},
        {{"-f", folder},
         2,
         "",
         folder + ":1:1: expected a readable scenario file (is a folder, not a file)"},
        {{"-f", late},
         2,
         "",
         late + ":2:1: expected 0 as the first message's pause (nothing comes before it)"},
        {{"--diagram", "d.svg", "--diagram-width", "500"},
         2,
         "",
         "qvaro: option --diagram-width expects a width in pixels from 800 to 16000, not \"500\" "
         "(try 'qvaro --help')"},
        {{"-f", badSetup}, 2, "", badSetup + ":2:7: expected a whole number of users from 1 to 9"},
        // A scenario read and declined (standard input is empty): the banner comes first.
        {{"-f", good}, 0, "", ""},
    };
    // The first line of standard error is compared for every row, so an empty errLine also demands
    // that a successful run begins no message there.
    for (const auto& c : cases) {
        const Outcome got = runProgram(c.args);
        const std::string label = c.args.empty() ? "" : c.args[0] + " " + c.args.back();
        EXPECT_EQ(got.status, c.status) << label;
        EXPECT_EQ(firstLine(got.err), c.errLine) << label;
        // A refused command line must leave standard output entirely empty, not just its first
        // line. For status 0 an empty outLine means the line is not checked, as in the last row,
        // where the banner comes first.
        if (c.status == 2) {
            EXPECT_EQ(got.out, "") << label << ": nothing on standard output";
        } else if (!c.outLine.empty()) {
            EXPECT_EQ(firstLine(got.out), c.outLine) << label;
        }
    }
}

TEST(CommandLineDialogue, AFileThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
    // /proc takes no new files, even from root; the check before the dialogue
    // cannot know that, the write finds out.
    const std::string good = writeScenario("save-fails.txt", "0 text hi\n").string();
    const Outcome got = runProgram({"-f", good, "--save-scenario", "/proc/qvaro-saved.txt"});
    // Status 1 sets a failed write apart from the status 2 of a refused command line. The message
    // is looked for on standard output, among the dialogue, while standard error stays empty.
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "");
    EXPECT_NE(got.out.find("Could not write /proc/qvaro-saved.txt: "), std::string::npos);
    EXPECT_NE(got.out.find("Type text, hi"), std::string::npos) << "the preview still follows";
    EXPECT_NE(got.out.find("Continue? [Y]es, [N]o: "), std::string::npos);
}

TEST(CommandLineDialogue, ATypedScenarioSavedAndLoadedShowsTheSameTimeline) {
    // Three pairs of kind and content, then "end", then "n" for the question whether to continue.
    // The bytes c3 b6 are the UTF-8 form of ö, so a character of more than one byte makes the trip
    // through the file too.
    const fs::path answers =
        writeScenario("answers.txt", "video\nCat\ntext\nhi\nimage\nd\xc3\xb6g\nend\nn\n");
    const fs::path saved = scratch("saved.txt");
    // Removing a file that does not exist is no error here. Without this step a file left by an
    // earlier repetition in the same process could satisfy the check that the program has saved
    // one.
    fs::remove(saved);
    const Outcome typed = runProgram({"--save-scenario", saved.string()}, answers.string());
    ASSERT_EQ(typed.status, 0) << typed.out;
    ASSERT_TRUE(fs::exists(saved));
    const fs::path no = writeScenario("no.txt", "n\n");
    const Outcome loaded = runProgram({"--scenario", saved.string()}, no.string());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // From the timeline on, the bytes are the same: typed pauses are kept to the
    // millisecond and shown as the file writes them, here the 0 of answers piped
    // in at once.
    const auto timeline = [](const std::string& out) {
        // Finds the first entry, then steps back to the newline before it, so that the entry's
        // left margin is part of the result. Output without the entry gives an empty string.
        const std::size_t at = out.find("Type video, Cat");
        return at == std::string::npos ? std::string() : out.substr(out.rfind('\n', at));
    };
    std::vector<std::string> pauses;  // the saved pauses
    std::istringstream file(slurp(saved));
    for (std::string line; std::getline(file, line);) {
        // Blank lines, comments and the seed line carry no pause. The test for an empty line has
        // to come first, because line[0] is looked at next.
        if (line.empty() || line[0] == '#' || line.starts_with("seed")) continue;
        // The pause is the text before the first space: "0 video Cat" gives "0".
        pauses.push_back(line.substr(0, line.find(' ')));
    }
    // Compared as text, not as numbers, so a pause written as "0.000" would fail. Three messages
    // must give exactly three pauses.
    EXPECT_EQ(pauses, (std::vector<std::string>{"0", "0", "0"}));
    const std::string expected = timeline(typed.out);
    // Two outputs without a timeline would both give an empty string and compare equal; this check
    // rules that out.
    ASSERT_NE(expected, "");
    const std::string shown = timeline(loaded.out);
    // The centring follows the widths: compare the lines without their margins.
    const auto unpadded = [](const std::string& text) {
        std::string out;
        std::istringstream lines(text);
        // In a line of nothing but spaces find_first_not_of gives npos; the minimum turns that
        // into the line's length, and substr returns an empty string where npos would make it
        // throw. "   | x" becomes "| x".
        for (std::string line; std::getline(lines, line);)
            out += line.substr(std::min(line.size(), line.find_first_not_of(' '))) + "\n";
        return out;
    };
    EXPECT_EQ(unpadded(shown), unpadded(expected));
}

TEST(CommandLineDialogue, ATypedWordTheFileCannotHoldIsSavedChangedAndSaysSo) {
    // A control character in a typed word: saved as U+FFFD, with one INFO line
    // before the timeline.
    const fs::path answers = writeScenario("odd-answers.txt", "text\nbe\x01ll\nend\nn\n");
    const fs::path saved = scratch("odd-saved.txt");
    fs::remove(saved);
    const Outcome typed = runProgram({"-o", saved.string()}, answers.string());
    ASSERT_EQ(typed.status, 0) << typed.out;
    const std::size_t note = typed.out.find("The saved scenario differs from this one: ");
    // The timeline still shows the word as typed, control character included. The replacement is
    // expected in the saved file, checked last.
    const std::size_t timeline = typed.out.find("Type text, be\x01ll");
    ASSERT_NE(note, std::string::npos) << typed.out;
    ASSERT_NE(timeline, std::string::npos);
    EXPECT_LT(note, timeline) << "the note comes before the timeline";
    // The bytes ef bf bd are U+FFFD in UTF-8. The newline in the searched text makes sure that the
    // word ends there.
    EXPECT_NE(slurp(saved).find("0 text be\xef\xbf\xbdll\n"), std::string::npos) << slurp(saved);
}

TEST(CommandLineDialogue, ADrawnSeedIsPrintedAfterTheRunAndSavedWithTheScenario) {
    const std::string good = writeScenario("drawn-seed.txt", "0 text hi\n0.5 image cat\n").string();
    const fs::path saved = scratch("drawn-seed-saved.txt");
    fs::remove(saved);
    const Outcome run =
        runProgram({"-f", good, "-y", "-x", "200", "-s", "random", "-o", saved.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch printed;
    // The match keeps iterators into run.out, so that string must stay unchanged while printed is
    // in use. The failure message shows the last 300 characters; the size is compared first
    // because the subtraction is unsigned and would wrap on shorter output.
    ASSERT_TRUE(std::regex_search(run.out, printed, std::regex("--seed ([0-9]+) repeats this run")))
        << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
    // Position 0 means that the saved file begins with the seed line. The newline is part of the
    // searched text, so a printed 12 would not pass for a saved 123.
    EXPECT_EQ(slurp(saved).find("seed " + printed[1].str() + "\n"), 0u) << slurp(saved);

    // A seed given as a number is not printed.
    const Outcome given = runProgram({"-f", good, "-y", "-x", "200", "-s", "7"});
    ASSERT_EQ(given.status, 0);
    EXPECT_EQ(given.out.find("repeats this run"), std::string::npos);
}

// Without --seed a run with options draws a seed short enough to read aloud, and a
// saved scenario keeps it, so that the file replays the run; the start line and
// the summary name the order in force, the sequencer too.
TEST(CommandLineDialogue, ADrawnSeedIsShortIsSavedWithoutAskingAndTheOrderIsNamed) {
    const std::string good = writeScenario("short-seed.txt", "0 text hi\n").string();
    // Each pass draws a new seed, so the range is tested on five draws and not on a single lucky
    // one.
    for (int run = 0; run < 5; ++run) {
        const fs::path saved = scratch("short-seed-saved.txt");
        fs::remove(saved);
        // No seed option is given here, unlike the run with "-s random" in the test before.
        const Outcome out =
            runProgram({"-f", good, "-y", "-x", "1000", "--summary", "-o", saved.string()});
        ASSERT_EQ(out.status, 0) << out.err;
        std::smatch seed;
        // Kept in a variable because the match below points into it; regex_search does not accept
        // a temporary string together with match results.
        const std::string file = slurp(saved);
        ASSERT_TRUE(std::regex_search(file, seed, std::regex("^seed ([0-9]+)\n"))) << file;
        // A drawn seed too large for long long makes stoll throw, which also fails the test.
        const long long value = std::stoll(seed[1].str());
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 99'999);
        EXPECT_NE(out.out.find("The visualization will start now, in order sequencer..."),
                  std::string::npos);
        // The summary must name the very seed found in the saved file, which ties the two places
        // together.
        EXPECT_NE(out.out.find(", order sequencer, seed " + seed[1].str() + ", speed 1000."),
                  std::string::npos)
            << out.out.substr(out.out.size() > 400 ? out.out.size() - 400 : 0);
    }
}

// Errors that name what the person did: where a sender's range comes from, a
// comparison's list, a speed a comparison ignores, a folder for a picture.
TEST(CommandLineDialogue, ErrorsAndNotesNameWhatThePersonDid) {
    // The file sets no number of users, so the expected range u1 to u3 comes from the default of
    // 3. The sender begins at column 3, after "0 ".
    const std::string lesson = writeScenario("range.txt", "0 u0 text A\n").string();
    const std::string fiveUsers = writeScenario("range5.txt", "users 5\n0 u0 text A\n").string();
    // In "re 1 0 u5 text B" the replying user begins at column 8, hence 2:8. The case runs with 3
    // users, so u5 lies outside the range.
    const std::string reply = writeScenario("reply.txt", "0 text A\nre 1 0 u5 text B\n").string();
    const fs::path folder = scratch("pictures-folder");
    // The folder must exist for two reasons: one case expects it to be refused as a picture's
    // file, and the comparison further down writes its pictures into it.
    fs::create_directories(folder);
    const std::string qa = std::string(QVARO_SOURCE_DIR) + "/examples/question-answer.txt";
    const struct {
        std::vector<std::string> args;
        int status;
        // Compared in full, so each text ends in a newline and a second line of error output would
        // fail the case.
        std::string err;  // standard error, whole
    } cases[] = {
        {{"-f", lesson},
         2,
         lesson + ":1:3: expected a sender from u1 to u3 (the run has 3 users) or main\n"},
        {{"-f", fiveUsers},
         2,
         fiveUsers + ":2:3: expected a sender from u1 to u5 (the run has 5 users) or main\n"},
        {{"-f", fiveUsers, "-u", "2"},
         2,
         fiveUsers + ":2:3: expected a sender from u1 to u2 (the run has 2 users) or main\n"},
        {{"-f", reply, "-u", "3"},
         2,
         reply + ":2:8: expected a user who replies, from u1 to u3 (the run has 3 users): Main "
                 "displays nothing\n"},
        {{"--compare", "causal"},
         2,
         "qvaro: unexpected argument \"causal\": to compare only some orders, write "
         "--compare=causal (try 'qvaro --help')\n"},
        {{"--compare", "--diagram", folder.string() + "/", "-f", qa, "-y"},
         2,
         "qvaro: option --diagram cannot write \"" + folder.string() +
             "/\": is a folder (try 'qvaro --help')\n"},
    };
    // The fiveUsers file appears twice: alone its range ends at u5, and with "-u 2" at u2, so the
    // message follows the number in force and not the one in the file.
    for (const auto& c : cases) {
        const Outcome out = runProgram(c.args);
        EXPECT_EQ(out.status, c.status) << c.args[0];
        EXPECT_EQ(out.err, c.err);
        EXPECT_EQ(out.out, "") << "nothing before the error";
    }

    // The comparison covers two orders but gets one file name. The order goes in before the
    // extension: qa.svg becomes qa-none.svg and qa-causal.svg.
    const fs::path pictures = folder / "qa.svg";
    // A speed has no effect on a comparison, yet it is no error: the run must end with status 0
    // and mention the speed in a note.
    const Outcome compared = runProgram({"--compare=none,causal", "-x", "5", "--diagram",
                                         pictures.string(), "-f", qa, "-y", "-s", "3"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_NE(compared.out.find("A comparison is computed, not played: --speed 5 changes nothing."),
              std::string::npos);
    EXPECT_NE(compared.out.find("Pictures written: " + (folder / "qa-none.svg").string() + ", " +
                                (folder / "qa-causal.svg").string() + "."),
              std::string::npos)
        << compared.out;
}

// The summary at the end of a piped run's output: from its table's heading on.
std::string summaryOf(const std::string& out) {
    // Searches from the end, so the last such heading counts. Without a table the result is empty,
    // and a check that something is absent would pass on it; callers therefore also look for text
    // that must be there.
    const std::size_t table = out.rfind("User    Received");
    return table == std::string::npos ? "" : out.substr(table);
}

TEST(CommandLineDialogue, ALessonFileCarriesItsSetupUnderTheCommandLine) {
    // The message has delays for four users while the file sets two. That makes the note about
    // users 3 and 4 appear and shortens the saved line to "@0,1".
    const std::string lesson = writeScenario("setup-lesson.txt",
                                             "# A lesson for two users\n"
                                             "seed 7\n"
                                             "users 2\n"
                                             "0 text hi @0,1,2,3\n"
                                             "0.5 image cat\n")
                                   .string();
    const fs::path saved = scratch("setup-saved.txt");
    fs::remove(saved);
    const Outcome run =
        runProgram({"-f", lesson, "-y", "-x", "1000", "--summary", "-o", saved.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each setting is followed by where it came from, here the lesson's path for both.
    const std::size_t setup =
        run.out.find("Setup in force: seed 7 (" + lesson + "), users 2 (" + lesson + ")");
    const std::size_t ignored = run.out.find(
        "The scenario fixes delays for 4 users; this run has 2 users, so the delays for users 3 "
        "and 4 are ignored");
    const std::size_t timeline = run.out.find("Type text, hi");
    ASSERT_NE(setup, std::string::npos) << run.out.substr(0, 3000);
    ASSERT_NE(ignored, std::string::npos) << run.out.substr(0, 3000);
    EXPECT_LT(setup, timeline);
    EXPECT_LT(ignored, timeline);
    const std::string summary = summaryOf(run.out);
    EXPECT_NE(summary.find("User 2 "), std::string::npos) << summary;
    // With two users in force the table must have no third row; the line before has made sure that
    // there is a table to look in.
    EXPECT_EQ(summary.find("User 3 "), std::string::npos) << summary;
    EXPECT_NE(summary.find(", seed 7, speed 1000."), std::string::npos) << summary;
    // The saved file carries the setup in force, and tells the same story again.
    EXPECT_EQ(slurp(saved).find("seed 7\nusers 2\n# qvaro scenario"), 0u) << slurp(saved);
    EXPECT_NE(slurp(saved).find("0 text hi @0,1\n"), std::string::npos) << slurp(saved);
    // Neither seed nor users are given, so both have to come from the saved file for the summaries
    // to agree.
    const Outcome again = runProgram({"-f", saved.string(), "-y", "-x", "1000", "--summary"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(summaryOf(again.out), summary);

    // The command line wins, setting by setting.
    const Outcome over =
        runProgram({"-f", lesson, "-y", "-x", "1000", "--summary", "--users", "3", "-s", "8"});
    ASSERT_EQ(over.status, 0) << over.err;
    EXPECT_NE(over.out.find("Setup in force: seed 8 (command line, over " + lesson +
                            "'s seed 7), users 3 (command line, over " + lesson + "'s users 2)"),
              std::string::npos)
        << over.out.substr(0, 3000);
    EXPECT_NE(over.out.find("so the delays for user 4 are ignored"), std::string::npos);
    EXPECT_NE(summaryOf(over.out).find("User 3 "), std::string::npos) << summaryOf(over.out);
    EXPECT_NE(summaryOf(over.out).find(", seed 8, speed 1000."), std::string::npos);
}

// The timeline's entries and connectors without their margins.
std::string timelineOf(const std::string& out) {
    std::string timeline;
    // Cut off before playback starts, because crash lines printed during the run would otherwise
    // be taken for timeline entries. If the start line is not found, npos keeps the whole output.
    std::istringstream lines(out.substr(0, out.find("The visualization will start")));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t text = line.find_first_not_of(' ');
        // A blank line gives npos and is dropped before line[text] is read. Kept are connectors,
        // which begin with '|', lines that begin with "Type ", and lines that tell of a crash or a
        // restart.
        if (text != std::string::npos && (line[text] == '|' || line.find("Type ") == text ||
                                          line.find(" crashes") != std::string::npos ||
                                          line.find(" restarts") != std::string::npos))
            timeline += line.substr(text) + "\n";
    }
    return timeline;
}

// A lesson's crash and restart lines stand in the timeline at their places, with the
// pauses the file gives them, and again after the scenario is saved and read back.
TEST(CommandLineDialogue, TheTimelineShowsALessonsCrashAndRestartLines) {
    const std::string lesson = writeScenario("crash-lesson.txt",
                                             "0 text A\n"
                                             "1.5 crash u2\n"
                                             "1 image B\n"
                                             "2 restart u2\n"
                                             "0.5 crash sequencer\n")
                                   .string();
    const fs::path saved = scratch("crash-saved.txt");
    fs::remove(saved);
    const Outcome run = runProgram({"-f", lesson, "-y", "-x", "1000", "-o", saved.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // A pause stands as a connector above the entry it leads to: "1.5 crash u2" gives "|", "| 1.5
    // seconds" and then "User 2 crashes". The first entry has none above it.
    const std::string expected =
        "Type text, A\n|\n| 1.5 seconds\nUser 2 crashes\n|\n| 1 seconds\nType image, B\n|\n"
        "| 2 seconds\nUser 2 restarts\n|\n| 0.5 seconds\nThe sequencer crashes\n";
    EXPECT_EQ(timelineOf(run.out), expected) << run.out.substr(0, 3000);

    const Outcome again = runProgram({"-f", saved.string(), "-y", "-x", "1000"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Compared with the same fixed text as the first run, not with that run's output, so an error
    // common to both cannot pass unnoticed.
    EXPECT_EQ(timelineOf(again.out), expected) << again.out.substr(0, 3000);
}

// A copy lost without recovery: the order held, progress stopped, and the copy User 2
// still holds at the end has waited until the end of the run, which the summary says.
TEST(CommandLineDialogue, TheSummaryOfALostCopySaysWhatHeldAndWhatIsStillHeld) {
    const Outcome run = runProgram({"-f", QVARO_SOURCE_DIR "/examples/lost-copy.txt", "-s", "7",
                                    "-y", "-x", "1000", "--summary"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = summaryOf(run.out);
    EXPECT_NE(summary.find("Longest held back"), std::string::npos) << summary;
    // User 2 has received 2 of the 3 messages and still holds one back, which fits the line on
    // progress below: displayed 1 of 3. The length of the wait is left open, as any digits with
    // one decimal.
    EXPECT_TRUE(
        std::regex_search(summary, std::regex("User 2 +2 +1 +[0-9]+\\.[0-9] s, still held")))
        << summary;
    // The contrast: User 1 received all three and held none back, so the longest wait is exactly
    // 0.0 s.
    EXPECT_TRUE(std::regex_search(summary, std::regex("User 1 +3 +0 +0\\.0 s "))) << summary;
    // Agreement can hold although User 2 displayed less than the others, because a shorter list
    // only has to be the start of the common order.
    EXPECT_NE(summary.find("Agreement held: what each user displayed is the start of one common "
                           "order."),
              std::string::npos)
        << summary;
    EXPECT_NE(
        summary.find("Progress stopped: User 2 after 1 of 3 messages, waiting for message 2."),
        std::string::npos)
        << summary;
}

// The final board of a prepared, seeded run, with timestamps masked.
std::vector<std::string> seededBoard(const std::vector<std::string>& extra) {
    const fs::path file = writeScenario("lesson.txt",
                                        "# A video overtaken by two texts\n"
                                        "0 video Film @4,0,2\n"
                                        "0 text hi\n"
                                        "0.5 text yo @0,4,1\n"
                                        "1 image Cat\n");
    std::vector<std::string> argv = {QVARO_BINARY, "--scenario", file.string(), "--yes",
                                     "--seed",     "7",          "--speed",     "20"};
    // Extra options go after the fixed ones, so the same scenario, seed and speed apply to every
    // call.
    argv.insert(argv.end(), extra.begin(), extra.end());
    PtySession session(argv, 50, 120);
    // EXPECT and not ASSERT, here and below: the function returns a value, and gtest's ASSERT
    // macros work only in functions that return void. After a failure it therefore carries on and
    // still returns rows.
    EXPECT_EQ(session.waitForExit(60s), 0);
    std::vector<std::string> rows = session.transcript();
    std::size_t start = 0;
    EXPECT_TRUE(onlyRow(rows, OptionsStartLine, start)) << dump(rows);
    // Drops what stands before the start line, leaving that line as the first row. The cast is
    // there because iterator arithmetic takes a signed offset.
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(start));
    // The numbers after "Timestamp" may differ from run to run, so each becomes T; everything else
    // in a row has to match exactly.
    static const std::regex stamp("Timestamp [0-9]+");
    for (auto& row : rows) row = std::regex_replace(row, stamp, "Timestamp T");
    return rows;
}

TEST(ScenarioRunOnTerminal, ASeededPreparedRunTellsTheSameStoryTwice) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--users", "5"}}) {
        // Each call is a complete new run of the program, so equal boards cannot come from a kept
        // result.
        const auto first = seededBoard(extra);
        const auto second = seededBoard(extra);
        EXPECT_EQ(first, second) << dump(first) << "\n----\n" << dump(second);
        // Without the extra option neither the command line nor the scenario sets the users, so
        // the default of 3 applies.
        const int users = extra.empty() ? 3 : 5;
        int displays = 0;
        for (const auto& row : first) {
            // The condition adds 0 or 1, so a row counts once even if it held both texts. A
            // message is displayed either on arrival or later from the buffer, and both kinds
            // count.
            displays += row.find("RECEIVED MESSAGE AND DISPLAY") != std::string::npos ||
                        row.find("DISPLAY FROM BUFFER") != std::string::npos;
        }
        // The scenario has four messages and each user displays each of them once: 12 displays for
        // 3 users, 20 for 5.
        EXPECT_EQ(displays, 4 * users) << dump(first);
        // The last user's heading has two more # signs than the user's number, as in "##### User
        // 3". std::count compares whole rows, so the heading must stand alone in its row and occur
        // exactly once.
        EXPECT_EQ(std::count(first.begin(), first.end(),
                             std::string(2 + users, '#') + " User  " + std::to_string(users)),
                  1)
            << dump(first);
    }
}

}  // namespace
}  // namespace qvaro::e2e
