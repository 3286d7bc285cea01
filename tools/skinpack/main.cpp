// skinpack: builds, lists and extracts skin archives.
//   skinpack build MANIFEST OUT [--rsvg-convert PATH] [--work DIR] [--jobs N]
//   skinpack list FILE
//   skinpack extract FILE DIR
// Exit status 0 on success, 1 on failure, 2 on a usage error.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ArchiveTool.h"
#include "Manifest.h"
#include "SkinBuild.h"

namespace {

using namespace orvo::skinpack;

// Exit status 2 marks a usage error; callers return this value directly.
int Usage() {
    std::cerr << "usage: skinpack build MANIFEST OUT [--rsvg-convert PATH] [--work DIR] [--jobs N]\n"
                 "       skinpack list FILE\n"
                 "       skinpack extract FILE DIR\n";
    return 2;
}

// Prints its own message, so callers only turn nullopt into exit status 1.
std::optional<SkinArchive> Load(const std::string& file) {
    const std::optional<orvo::Bytes> bytes = ReadFileBytes(file);
    SkinArchive archive;
    if (!bytes || !archive.LoadBytes(*bytes)) {
        std::cerr << "skinpack: " << file << ": not a readable skin archive\n";
        return std::nullopt;
    }
    return archive;
}

// args holds MANIFEST and OUT, then option-value pairs; without --work the rendered pictures go to
// OUT.work.
int Build(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    BuildOptions options;
    options.work_folder = args[1] + ".work";
    // Options come in pairs, so an option without a value is a usage error; a repeated option
    // overrides the earlier one.
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage();
        if (args[i] == "--rsvg-convert") {
            options.rsvg_convert = args[i + 1];
        } else if (args[i] == "--work") {
            options.work_folder = args[i + 1];
        } else if (args[i] == "--jobs") {
            // atoi yields 0 for a non-number, which the render loop treats as one job at a time.
            options.jobs = std::atoi(args[i + 1].c_str());
        } else {
            return Usage();
        }
    }
    std::string error;
    const std::optional<Manifest> manifest = ReadManifest(args[0], error);
    // error carries the manifest, build or write message, whichever step failed first.
    std::optional<SkinArchive> archive = manifest ? BuildSkinArchive(*manifest, options, error) : std::nullopt;
    // The archive is written only after every record has read back unchanged.
    if (!archive || !WriteFileAtomically(args[1], archive->SaveBytes(), error)) {
        std::cerr << "skinpack: " << error << "\n";
        return 1;
    }
    std::cout << "skinpack: " << archive->Count() << " entries in " << args[1] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name; min guards against argc 0.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty()) return Usage();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "build") return Build(rest);
    if (args[0] == "list" && rest.size() == 1) {
        const std::optional<SkinArchive> archive = Load(rest[0]);
        if (!archive) return 1;
        ListArchive(*archive, std::cout);
        return 0;
    }
    if (args[0] == "extract" && rest.size() == 2) {
        const std::optional<SkinArchive> archive = Load(rest[0]);
        if (!archive) return 1;
        int skipped = 0;
        std::string error;
        if (!ExtractArchive(*archive, rest[1], skipped, error)) {
            std::cerr << "skinpack: " << error << "\n";
            return 1;
        }
        // Records skipped by ExtractArchive are taken out of the count shown.
        std::cout << "skinpack: " << archive->Count() - skipped << " entries extracted";
        if (skipped > 0) std::cout << ", " << skipped << " skipped (damaged or unsafe names)";
        std::cout << "\n";
        return 0;
    }
    return Usage();
}
