/*
 * Builds a SkinArchive from a parsed Manifest in two passes. The first collects one RenderJob per
 * distinct source, style and size, runs rsvg-convert on them as child processes writing numbered
 * PNG files into the work folder, and waits for all of them. The second turns each entry into file
 * bytes, taken as they are, converted from UTF-8 to CP936, or made from the rendered pictures,
 * then packs them, adds them under the entry's CP936 name and reads each record back to compare it
 * with the input. Any failure ends the build with a message in error.
 */
#include "SkinBuild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "ImageCodec.h"
#include "framework/SkinPacking.h"
#include "platform/kernel/CodePage.h"

extern char** environ;

namespace orvo::skinpack {

namespace {

// One rsvg-convert run: an SVG at one size and style into a PNG file.
struct RenderJob {
    std::filesystem::path source;
    std::filesystem::path style;  // empty for none
    PixelSize size;
    std::filesystem::path output;
};

// Jobs differ only by source, style or size: two entries asking for the same SVG at 32x32 with no
// style get one key and share one render.
std::string RenderKey(const RenderJob& job) {
    return job.source.string() + "|" + job.style.string() + "|" + std::to_string(job.size.width) + "x" +
           std::to_string(job.size.height);
}

// Runs rsvg -w W -h H [-s STYLE] -o OUTPUT SOURCE; posix_spawnp searches PATH when rsvg has no
// slash. argv points into args, which lives until the call returns. -1 only when the process
// cannot be started; a failing exit is seen later by waitpid.
pid_t StartRender(const RenderJob& job, const std::string& rsvg) {
    std::vector<std::string> args = {rsvg, "-w", std::to_string(job.size.width), "-h", std::to_string(job.size.height)};
    if (!job.style.empty()) args.insert(args.end(), {"-s", job.style.string()});
    args.insert(args.end(), {"-o", job.output.string(), job.source.string()});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, rsvg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Runs the jobs, at most `jobs` at a time; false with a message naming the first that failed.
bool RunRenders(const std::vector<RenderJob>& renders, const BuildOptions& options, std::string& error) {
    // Maps each child pid to its job so a finished process can be named in the message.
    std::map<pid_t, const RenderJob*> running;
    size_t next = 0;
    bool ok = true;
    while (next < renders.size() || !running.empty()) {
        // A jobs value of 0 or less still runs one at a time. After a failure no new job starts,
        // but the outer loop keeps waiting until every started child is reaped.
        while (ok && next < renders.size() && running.size() < static_cast<size_t>(std::max(1, options.jobs))) {
            const RenderJob& job = renders[next++];
            const pid_t pid = StartRender(job, options.rsvg_convert);
            if (pid < 0) {
                error = "cannot start " + options.rsvg_convert;
                ok = false;
                break;
            }
            running.emplace(pid, &job);
        }
        // Reached when a start failed with nothing left running.
        if (running.empty()) break;
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0) {
            error = "waiting for rsvg-convert failed";
            return false;
        }
        const auto it = running.find(done);
        // waitpid(-1) can also return other children of this process; they are ignored.
        if (it == running.end()) continue;
        // Only the first failure sets the message; death by signal and a non-zero exit both count.
        if (ok && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
            error = "rsvg-convert failed on " + it->second->source.string();
            ok = false;
        }
        running.erase(it);
    }
    return ok;
}

// Decodes a rendered PNG and requires exactly the requested width and height.
std::optional<RgbaImage> LoadRendered(const RenderJob& job, std::string& error) {
    const std::optional<orvo::Bytes> bytes = ReadFileBytes(job.output);
    std::optional<RgbaImage> image = bytes ? DecodePng(*bytes) : std::nullopt;
    if (!image) {
        error = "rendered picture of " + job.source.string() + " does not decode";
        return std::nullopt;
    }
    if (image->width != job.size.width || image->height != job.size.height) {
        error = job.source.string() + " rendered at " + std::to_string(image->width) + "x" +
                std::to_string(image->height) + ", not " + std::to_string(job.size.width) + "x" +
                std::to_string(job.size.height);
        return std::nullopt;
    }
    return image;
}

}  // namespace

// Reads the whole file in binary mode; nullopt only when it cannot be opened.
std::optional<orvo::Bytes> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return orvo::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    // The temporary is the target name plus ".tmp" in the same folder, so the rename replaces the
    // target in one step.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream failed, so flush reports those too.
        if (!out.flush()) {
            error = temporary.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        // The reused ec takes the remove result, which is not reported; the message already holds
        // the rename error.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::optional<SkinArchive> BuildSkinArchive(const Manifest& manifest, const BuildOptions& options, std::string& error) {
    std::error_code ec;
    // An existing folder is not an error.
    std::filesystem::create_directories(options.work_folder, ec);
    if (ec) {
        error = options.work_folder.string() + ": " + ec.message();
        return std::nullopt;
    }

    // Each distinct (source, style, size) is rendered once; entries point at their renders.
    std::vector<RenderJob> renders;
    std::map<std::string, size_t> render_index;
    std::vector<std::vector<size_t>> entry_renders(manifest.entries.size());
    for (size_t e = 0; e < manifest.entries.size(); ++e) {
        const ManifestEntry& entry = manifest.entries[e];
        // Plain files and texts get no render and keep an empty index list.
        if (entry.format == Format::File || entry.format == Format::Text936) continue;
        for (const PixelSize& size : entry.sizes) {
            RenderJob job{
                manifest.folder / entry.source,
                entry.style.empty() ? std::filesystem::path() : manifest.folder / "styles" / (entry.style + ".css"),
                size,
                {}};
            // emplace leaves the index alone for a repeated key, so it->second is the first job's
            // position either way; outputs are numbered by that position as render-0.png,
            // render-1.png and so on.
            const auto [it, added] = render_index.emplace(RenderKey(job), renders.size());
            if (added) {
                job.output = options.work_folder / ("render-" + std::to_string(renders.size()) + ".png");
                renders.push_back(job);
            }
            // entry_renders[e] follows the order of entry.sizes, which becomes the order of images
            // in an ico.
            entry_renders[e].push_back(it->second);
        }
    }
    if (!RunRenders(renders, options, error)) return std::nullopt;

    SkinArchive archive;
    archive.SetName(options.archive_name);
    for (size_t e = 0; e < manifest.entries.size(); ++e) {
        const ManifestEntry& entry = manifest.entries[e];
        const std::string where = "line " + std::to_string(entry.line) + " (" + entry.name + "): ";
        std::optional<orvo::Bytes> file;
        switch (entry.format) {
            case Format::File:
                file = ReadFileBytes(manifest.folder / entry.source);
                break;
            case Format::Text936: {
                file = ReadFileBytes(manifest.folder / entry.source);
                if (!file) break;
                const std::string utf8(file->begin(), file->end());
                const std::string cp936 = orvo::cp::Utf8ToAnsi(utf8);
                // Invalid UTF-8, or a character without CP936 bytes, would not come back the same.
                if (orvo::cp::AnsiToUtf8(cp936) != utf8) {
                    error = where + "the text is not valid UTF-8 that CP936 can hold";
                    return std::nullopt;
                }
                file = orvo::Bytes(cp936.begin(), cp936.end());
                break;
            }
            case Format::Png:
                // PNG entries keep the rendered file's bytes unchanged; they are decoded and
                // size-checked only at the check after the empty-bytes test.
                file = ReadFileBytes(renders[entry_renders[e][0]].output);
                break;
            case Format::Jpeg: {
                const std::optional<RgbaImage> image = LoadRendered(renders[entry_renders[e][0]], error);
                if (!image) return std::nullopt;
                // A nullopt from EncodeJpeg is reported as no file bytes below.
                file = EncodeJpeg(*image, options.jpeg_quality);
                break;
            }
            case Format::Ico: {
                std::vector<RgbaImage> images;
                for (size_t r : entry_renders[e]) {
                    std::optional<RgbaImage> image = LoadRendered(renders[r], error);
                    if (!image) return std::nullopt;
                    images.push_back(std::move(*image));
                }
                // BuildIco gives empty bytes for a size outside 1 to 256, which the check below
                // turns into an error.
                file = BuildIco(images);
                break;
            }
        }
        // Empty bytes fail as well, so an empty plain file is not stored.
        if (!file || file->empty()) {
            error = where + "no file bytes";
            return std::nullopt;
        }
        // LoadRendered sets the message itself.
        if (entry.format == Format::Png && !LoadRendered(renders[entry_renders[e][0]], error)) return std::nullopt;

        // Names are stored in the archive in CP936.
        const std::string name = orvo::cp::Utf8ToAnsi(entry.name);
        const std::optional<orvo::Bytes> packed = orvo::skin::PackRecordData(*file);
        if (!packed || !archive.AddRecord(name, *packed)) {
            error = where + "cannot be packed";
            return std::nullopt;
        }
        // A packed block holding the swap marker in one half would not read back.
        if (archive.RecordData({.name = name}) != *file) {
            error = where + "does not read back from the archive";
            return std::nullopt;
        }
    }
    return archive;
}

}  // namespace orvo::skinpack
