// vexel-data: writes the serialized files the player reads.
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/PatternGrids.h"
#include "Tools/DataBuilder/SoundRecipe.h"
#include "Tools/DataBuilder/TextureRecipe.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogTerminal.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    // Yields the process exit status. Names that come back in the skipped list are reported on
    // stderr but do not fail the run: the file is written all the same, and 1 is returned for a
    // failed write alone. main registers and initializes the classes before it calls this, which
    // the recipe commands do without.
    int WriteManagers(const std::string& output, unsigned version, bool wideIDs)
    {
        SerializedFileWriterSettings settings;
        settings.version = version;
        settings.wideLocalIDs = wideIDs;
        std::vector<std::string> skipped;
        std::vector<uint8_t> bytes = BuildGlobalManagersFile(settings, &skipped);
        for (const std::string& name : skipped)
            fprintf(stderr, "vexel-data: no %s written (class not available)\n", name.c_str());
        // The result is an error number that strerror can word, with 0 for success, so the branch
        // is entered on failure. The other writers below use the same form.
        if (const int error = WriteDurableFile(output, bytes.data(), bytes.size()))
        {
            fprintf(stderr, "vexel-data: could not write %s: %s\n", output.c_str(), std::strerror(error));
            return 1;
        }
        // The manager count is derived, not counted: the full number of global managers less the
        // names skipped, so two skipped names lower it by 2. The cast keeps the subtraction signed
        // and the argument an int, as %d requires.
        printf("vexel-data: wrote %s (%zu bytes, %d managers)\n", output.c_str(), bytes.size(),
               ManagerContext::kGlobalManagerCount - (int)skipped.size());
        return 0;
    }

    // The size is either empty or holds a width and a height; the "--size" option accepts no other
    // number of values. The PNG is encoded in memory first, so a recipe that fails to render
    // leaves an existing output file untouched.
    int WritePicture(const std::string& recipe, const std::string& output, const std::vector<int>& size)
    {
        // Binary mode hands the parser the file's exact bytes, without newline translation on
        // Windows.
        std::ifstream in(recipe, std::ios::binary);
        if (!in)
        {
            fprintf(stderr, "vexel-data: cannot read %s\n", recipe.c_str());
            return 1;
        }
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named text instead of a string.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RecipeImage image;
        std::vector<std::string> errors;
        std::vector<uint8_t> png;
        // Without two size values 0 and 0 are passed, which leaves the picture at the recipe's own
        // size. The || stops at the first failure, so the encoder sees only an image that was
        // rendered.
        if (!RenderTextureRecipe(text, recipe, image, errors, size.size() == 2 ? size[0] : 0, size.size() == 2 ? size[1] : 0) ||
            !EncodeRecipeImagePNG(image, png))
        {
            for (const std::string& e : errors)
                fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
        if (const int error = WriteDurableFile(output, png.data(), png.size()))
        {
            fprintf(stderr, "vexel-data: could not write %s: %s\n", output.c_str(), std::strerror(error));
            return 1;
        }
        printf("vexel-data: wrote %s (%d x %d)\n", output.c_str(), image.width, image.height);
        return 0;
    }

    // Takes a flat list of recipe, output, recipe, output and handles the pairs in order. The
    // first failure ends the run with 1; files already written for earlier pairs stay.
    int WriteSounds(const std::vector<std::string>& files)
    {
        // Checked before any work: with a.json, a.wav, b.json the count is 3, and nothing is
        // written, not even a.wav. It also makes files[i + 1] valid throughout the loop.
        if (files.size() % 2 != 0)
        {
            fprintf(stderr, "vexel-data: sound takes pairs of a recipe and a WAV file\n");
            return 1;
        }
        for (size_t i = 0; i < files.size(); i += 2)
        {
            std::ifstream in(files[i], std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SoundSamples samples;
            std::vector<std::string> errors;
            // Testing the stream after the read still tells whether the file opened, because
            // stream buffer iterators bypass the stream's state flags and reaching the end sets
            // none. A file that did not open gives an empty text, and the test on the stream keeps
            // that from being taken for a recipe.
            if (!in || !SynthesizeSoundRecipe(text, files[i], samples, errors))
            {
                fprintf(stderr, "vexel-data: cannot make %s\n", files[i].c_str());
                for (const std::string& e : errors)
                    fprintf(stderr, "%s\n", e.c_str());
                return 1;
            }
            // The peak is held as an int, since the magnitude of the lowest 16-bit sample, -32768,
            // is 32768 and does not fit in int16_t.
            int peak = 0;
            for (int16_t v : samples.samples)
                peak = std::max(peak, std::abs(int(v)));
            const std::vector<uint8_t> wave = WriteWaveFile(samples);
            if (const int error = WriteDurableFile(files[i + 1], wave.data(), wave.size()))
            {
                fprintf(stderr, "vexel-data: could not write %s: %s\n", files[i + 1].c_str(), std::strerror(error));
                return 1;
            }
            // The peak tells whether the mix clips (32767).
            printf("vexel-data: wrote %s (%.3f s, peak %d)\n", files[i + 1].c_str(), double(samples.samples.size()) / samples.rate, peak);
        }
        return 0;
    }

    // The name in the data folder's record of a file named on the command
    // line: a path relative to the data folder, as the record names its
    // files, or else a path from the current folder that lies inside it
    // (the compiler's -out: path, "HelloData/Managed/Assembly-Hello.dll").
    // A name that lies outside the data folder is refused here; whether
    // the file can be recorded is the record's to say.
    bool RecordNameOf(const std::string& folder, const std::string& given, std::string& name, std::string& error)
    {
        namespace fs = std::filesystem;
        // Looks at the entry itself without following a symbolic link, so a link whose target is
        // gone still counts as existing. The error code form does not throw on a failed query; the
        // answer is then false.
        auto exists = [](const fs::path& path) {
            std::error_code ec;
            return fs::exists(fs::symlink_status(path, ec));
        };
        // Expects a normalized path, where ".." can remain only at the front, so looking at the
        // start is enough. "../x" is refused, while "..x/y" passes because three characters are
        // compared. An empty path means that no relative path could be formed, and "." would be
        // the data folder itself.
        auto inside = [](const fs::path& relative) {
            const std::string text = relative.generic_string();
            return !relative.empty() && !relative.is_absolute() && text != "." && text != ".." && text.compare(0, 3, "../") != 0;
        };
        // Gives the spelling used as the record name: forward slashes and no slash at the end, so
        // "Managed/" becomes "Managed". The length test stops the loop from emptying a lone "/".
        auto plain = [](const fs::path& relative) {
            std::string text = relative.generic_string();
            while (text.size() > 1 && text.back() == '/')
                text.pop_back();
            return text;
        };
        // First reading: relative to the data folder, taken at once if something of that name is
        // there. It therefore wins when the same words also lead to a file from the current
        // folder.
        const fs::path inFolder = fs::path(given).lexically_normal();
        const bool inFolderInside = !given.empty() && inside(inFolder);
        if (inFolderInside && exists(fs::path(folder) / inFolder))
        {
            name = plain(inFolder);
            return true;
        }
        std::error_code ec;
        // Second reading: from the current folder. With folder "HelloData" and given
        // "HelloData/Managed/A.dll", the first reading looked for
        // HelloData/HelloData/Managed/A.dll and found nothing; here both sides become absolute,
        // and the relative path is "Managed/A.dll". The work is purely on the text of the paths:
        // symbolic links are not resolved, and the file need not exist.
        const fs::path fromHere = fs::absolute(given, ec).lexically_normal();
        const fs::path relative = fromHere.lexically_relative(fs::absolute(folder, ec).lexically_normal());
        if (!given.empty() && inside(relative))
        {
            name = plain(relative);
            return true;
        }
        // Last reading, for a name found in neither place: it is kept as relative to the data
        // folder, and the later steps deal with the absent file. If the path does exist from the
        // current folder, it names a file outside the data folder, so it falls through to the
        // error instead.
        if (inFolderInside && !exists(fromHere))
        {
            name = plain(inFolder);
            return true;
        }
        error = given + ": not in the data folder " + folder + " (files are named relative to it, or by a path that leads into it)";
        return false;
    }

    // Generates the whole source text in memory before touching the output, so any error in the
    // grids leaves the previous file in place.
    int WritePatternTables(const std::string& contentDir, const std::string& output)
    {
        std::string source;
        std::vector<std::string> errors;
        if (!WritePatternTablesSource(contentDir, std::string(), source, errors))
        {
            for (const std::string& e : errors)
                fprintf(stderr, "%s\n", e.c_str());
            fprintf(stderr, "vexel-data: %zu error(s); %s not written\n", errors.size(), output.c_str());
            return 1;
        }
        // Unchanged text keeps its time stamp: the game's assembly is not
        // rebuilt for nothing.
        std::ifstream in(output, std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stream is tested as well as the text, since a missing output also reads as an empty
        // string and must not pass for one that is up to date. An unchanged file ends in success
        // without a message.
        if (in && old == source)
            return 0;
        // The read handle is released before the same path is written; on Windows an open file can
        // block its own replacement.
        in.close();
        if (const int error = WriteDurableFile(output, source.data(), source.size()))
        {
            fprintf(stderr, "vexel-data: could not write %s: %s\n", output.c_str(), std::strerror(error));
            return 1;
        }
        printf("vexel-data: wrote %s\n", output.c_str());
        return 0;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers (the sanitizer build makes its test data with this
// program): the managed runtime is never shut down, so what it holds at exit
// is no leak, and its own SIGSEGV handler turns null references in managed
// code into exceptions.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer's runtime looks this function up by its fixed C name while starting, before
    // main runs. With handle_segv=0 it installs no SIGSEGV handler of its own, and
    // allow_user_segv_handler=1 lets the program install one.
    return "detect_leaks=0:allow_user_segv_handler=1:handle_segv=0";
}
#endif

// Declares the subcommands, parses, then runs the one that was named. The variables bound to
// options live here because the parser writes into them by reference during the parse. Commands
// that need no engine classes are dispatched first; class registration follows, and then managers
// or build. The exit status is 0 or 1.
int main(int argc, char** argv)
{
    // The engine's log while content is read: each message once, without
    // where in the code it was made, and none of the runtime's start-up
    // detail (the builder starts it on a temporary copy of the assemblies).
    SetLogTerminalBrief(true, nullptr);
    CLI::App app("vexel-data: writes the serialized files the player reads", "vexel-data");
    app.set_version_flag("--version", "vexel-data " VEXEL_DATA_VERSION);
    // Exactly one subcommand must be given. The dispatch after the parse relies on it: once the
    // others have been ruled out, what remains is build.
    app.require_subcommand(1);

    std::string managersOutput;
    // An option that is left out does not touch its variable, so the initial value is the default.
    unsigned version = kSerializedFileLatestVersion;
    bool wideIDs = false;
    CLI::App* managers = app.add_subcommand("managers", "the global game managers of \"mainData\" with their default values");
    managers->add_option("output", managersOutput, "file to write")->required();
    // Below 7 a file carries no engine version, and the player refuses such
    // a file when it holds objects.
    managers->add_option("--version", version, "format version, 9 (default), 8 or 7")->check(CLI::Range(7, 9));
    managers->add_flag("--wide-ids", wideIDs, "8-byte local IDs in the object table");

    DataBuildOptions options;
    std::string display;
    CLI::App* build = app.add_subcommand("build", "the data folder from the readable content");
    // These options write straight into the fields of the structure that RunDataBuild receives.
    // Its builtinResources field has no option and is filled in just before the build.
    build->add_option("--content", options.contentDir, "content folder (one .json per output file)")->required();
    build->add_option("--out", options.outDir, "data folder to write")->required();
    build->add_option("--jobs", options.jobs, "threads that read the content")->check(CLI::Range(1, 64));
    build->add_option("--only", options.only, "build only these outputs (by name, e.g. mainData)");
    build->add_option("--depfile", options.depfile, "write the files read, for the build system");
    build->add_option("--display-dir", options.displayDir, "how messages name the content folder");
    build->add_option("--import-root", options.importRoots,
                      "a further folder that import sources may name (they are read from the content folder only otherwise)")
        ->check(CLI::ExistingDirectory);
    build->add_option("--managed", options.managedDir,
                      "folder of the built script assemblies (default: OUT/Managed, else the build's Data/Managed); copied into OUT/Managed")
        ->check(CLI::ExistingDirectory);

    std::string recordFolder;
    std::vector<std::string> recordFiles;
    CLI::App* record = app.add_subcommand("record", "records files made by other tools (the build's compilers) in the data folder's record");
    record->add_option("--out", recordFolder, "the data folder")->required();
    record->add_option("files", recordFiles,
                       "files to record, relative to the data folder or by a path into it (default: its assemblies and symbol files; "
                       "a name that starts with - goes after --)");

    std::string patternsContent, patternsOut;
    CLI::App* patterns = app.add_subcommand("patterns", "the game's C# pattern tables from the grids in CONTENT/Patterns");
    patterns->add_option("--content", patternsContent, "content folder")->required();
    patterns->add_option("--out", patternsOut, "C# file to write (left untouched when it already holds the same text)")->required();

    std::string pictureRecipe, pictureOut;
    std::vector<int> pictureSize;
    CLI::App* picture = app.add_subcommand("picture", "draws a picture recipe into a PNG file, to look at while writing it");
    picture->add_option("recipe", pictureRecipe, "the recipe (JSON)")->required();
    picture->add_option("output", pictureOut, "PNG file to write")->required();
    // Two values or none: a single number is a parse error, which is what lets WritePicture treat
    // any other length as "no size given".
    picture->add_option("--size", pictureSize, "draw at WIDTH HEIGHT instead of the recipe's size")->expected(2);

    std::vector<std::string> soundFiles;
    CLI::App* sound = app.add_subcommand("sound", "synthesizes sound recipes into WAV files, to listen to while writing them");
    sound->add_option("files", soundFiles, "RECIPE OUT.wav, as many pairs as wanted")->required();

    // A first word that is no subcommand is a misspelt one (the program's
    // own options, --help and --version, take no values).
    for (int i = 1; i < argc; ++i)
    {
        // Only the first word that does not begin with "-" is judged, and the loop then ends, so
        // file names and option values after the subcommand are not mistaken for subcommands. For
        // "biuld --out X" the word "biuld" is reported. If there is no such word, the parser
        // decides.
        const std::string word = argv[i];
        if (!word.empty() && word[0] == '-')
            continue;
        // The filter that accepts everything is needed: called without one, get_subcommands
        // returns those already parsed, and nothing has been parsed yet.
        const std::vector<CLI::App*> subcommands = app.get_subcommands([](CLI::App*) { return true; });
        if (std::none_of(subcommands.begin(), subcommands.end(), [&](CLI::App* s) { return s->check_name(word); }))
        {
            std::string known;
            // Joins the names in the order they were added, with " or " before the last:
            // "managers, build, record, patterns, picture or sound".
            for (size_t k = 0; k < subcommands.size(); ++k)
                known += (k == 0 ? "" : k + 1 == subcommands.size() ? " or " : ", ") + subcommands[k]->get_name();
            fprintf(stderr, "vexel-data: %s is not a subcommand: %s (vexel-data --help)\n", word.c_str(), known.c_str());
            return 1;
        }
        break;
    }
    try
    {
        // Requests for help and for the version also leave the parser as exceptions derived from
        // ParseError, so the handler below serves them as well as real mistakes.
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        // A file such as "-odd.dll" looks like an option to the parser and is left over as an
        // unknown argument. For record alone the message adds how to pass such a name; app.exit
        // words the other errors.
        if (record->parsed() && dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr)
        {
            fprintf(stderr, "vexel-data: %s (a file whose name starts with - goes after --: record --out DIR -- -NAME)\n", e.what());
            return 1;
        }
        // Help is a success; any mistake on the command line is exit status 1.
        return app.exit(e) == 0 ? 0 : 1;
    }

    // Names are settled first, then the assemblies are probed, and the record is updated last.
    // Each failure on the way returns before that update.
    if (*record)
    {
        std::string error;
        std::error_code ec;
        // False both for a path that cannot be queried and for one that is not a folder. The error
        // code separates the two: it is clear when the path names an ordinary file, and the
        // message then says "not a folder".
        if (!std::filesystem::is_directory(recordFolder, ec))
        {
            fprintf(stderr, "vexel-data: %s: %s\n", recordFolder.c_str(), ec ? ec.message().c_str() : "not a folder");
            return 1;
        }
        if (recordFiles.empty())
        {
            // Without names the Managed folder's files are recorded: a
            // folder that has none (the Managed folder itself given, a
            // folder not yet built) has nothing to record, which is no
            // success.
            const std::string managed = recordFolder + "/Managed";
            if (!std::filesystem::is_directory(managed, ec))
            {
                fprintf(stderr,
                        "vexel-data: %s: holds no Managed folder, whose assemblies and symbol files record takes without names "
                        "(--out names the data folder, the one that holds Managed)\n",
                        DataRecordDisplayName(recordFolder).c_str());
                return 1;
            }
            // These names go on to the probe and the record as listed; RecordNameOf is for names
            // typed by the user.
            recordFiles = ListManagedFiles(recordFolder);
            if (recordFiles.empty())
            {
                fprintf(stderr, "vexel-data: %s: holds no assembly or symbol file to record\n", DataRecordDisplayName(managed).c_str());
                return 1;
            }
        }
        else
            for (std::string& file : recordFiles)
                if (const std::string given = file; !RecordNameOf(recordFolder, given, file, error))
                {
                    // The first refused name ends the run before anything is recorded.
                    // RecordNameOf writes its result over the list element, which is why it is
                    // given a copy of the original word.
                    fprintf(stderr, "vexel-data: %s\n", DataRecordDisplayName(error).c_str());
                    return 1;
                }
        // The record vouches for its assemblies: each is read whole by the
        // runtime, in a process of its own, before it is recorded (a name
        // the record cannot hold is the record's to refuse first).
        if (std::all_of(recordFiles.begin(), recordFiles.end(), [](const std::string& f) { return DataRecordNameError(f).empty(); }))
        {
            std::vector<std::string> probeErrors;
            if (!ProbeManagedAssemblies(recordFolder, recordFolder, probeErrors, &recordFiles))
            {
                for (const std::string& e : probeErrors)
                    fprintf(stderr, "vexel-data: %s\n", e.c_str());
                fprintf(stderr, "vexel-data: nothing recorded in %s\n", DataRecordDisplayName(recordFolder).c_str());
                return 1;
            }
        }
        // Also reached with the probe skipped, when some name in the list is one the record cannot
        // hold; the message then comes from here.
        if (!UpdateDataRecord(recordFolder, recordFiles, error))
        {
            fprintf(stderr, "vexel-data: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (*patterns)
        return WritePatternTables(patternsContent, patternsOut);
    if (*sound)
        return WriteSounds(soundFiles);
    if (*picture)
        return WritePicture(pictureRecipe, pictureOut, pictureSize);

    // Registration comes before initialization, and both before the managers and build commands,
    // the only ones that get this far.
    RegisterAllClasses();
    Object::InitializeAllClasses();

    if (*managers)
        return WriteManagers(managersOutput, version, wideIDs);

    // Set by the program itself, not from the command line.
    options.builtinResources = FindProgramBuiltinResources();
    std::vector<std::string> errors;
    std::vector<std::string> written;
    // Success and the list of written outputs are separate results, since a build can fail after
    // some outputs are already on disk. Messages are printed whichever way it ends.
    bool ok = RunDataBuild(options, errors, &written);
    for (const std::string& e : errors)
        fprintf(stderr, "%s\n", e.c_str());
    if (!ok && written.empty())
        fprintf(stderr, "vexel-data: %zu error(s); nothing written to %s\n", errors.size(), options.outDir.c_str());
    else if (!ok)
    {
        // A partial result is spelled out: with 2 errors and mainData written, the count is
        // followed by that one name, so the user knows which files in the folder are new.
        fprintf(stderr, "vexel-data: %zu error(s); written to %s all the same:\n", errors.size(), options.outDir.c_str());
        for (const std::string& w : written)
            fprintf(stderr, "  %s\n", w.c_str());
    }
    // Errors give status 1 even when some outputs were written, so a calling build system sees the
    // step as failed.
    return ok ? 0 : 1;
}
