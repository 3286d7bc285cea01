#pragma once
// Sound files made at test time with ffmpeg (never downloaded): sines and silence in the formats the
// player meets, in a temporary folder that lives as long as the test process.

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::testing {

// A folder of this process's own, removed at exit.
const std::string& AudioTempDir();

// A stereo 44.1 kHz sine of `seconds` at `frequency` Hz and `amplitude` (0.5 = -6 dBFS) encoded by
// ffmpeg into the format of `extension` (wav, flac, mp3, ogg, m4a, wma...). Cached per process.
// Empty when ffmpeg cannot make it.
std::string SineFile(const std::string& extension, double seconds = 2.0, int frequency = 1000, double amplitude = 0.5,
                     int channels = 2, int rate = 44100);

// Any signal: `expression` is an ffmpeg aevalsrc expression of t (seconds), used for every channel
// unless it holds one expression per channel ("left|right").
std::string SoundFile(const std::string& extension, const std::string& expression, double seconds = 2.0,
                      int channels = 2, int rate = 44100);

// A file of `bytes` pseudo-random bytes that is no sound format.
std::string GarbageFile(size_t bytes = 4096);

// A tiny standard MIDI file: one track, 120 bpm, a few notes lasting `seconds` in all.
std::string MidiFile(double seconds = 1.0);

// A 65-byte PNG whose header claims `width` x `height` pixels (24-bit colour) over one byte of pixels.
std::string PngClaiming(uint32_t width, uint32_t height);

// Stands for a picture of `size` bytes: a JPEG start marker and pseudo-random bytes (never decoded).
std::string PictureBytes(size_t size);

// A copy of the FLAC, MP3, M4A or Ogg (Vorbis, Opus, FLAC) file at `sound_path` with `picture` embedded
// as its front cover, labelled PNG: a FLAC picture block after the stream information (a picture over
// 16 MB gets the block size cut to 24 bits, as some writers do), an ID3v2.3 tag with an APIC frame
// before the MP3's own tags, an iTunes cover item in the M4A's metadata, or in Ogg a
// METADATA_BLOCK_PICTURE comment (base64) in the comment header or, for FLAC, a picture block packet,
// the header pages written anew. Empty for other extensions or a file not as ffmpeg writes it.
std::string WithCoverPicture(const std::string& sound_path, const std::string& picture);

// True when `bytes` are whole Ogg pages, one after another to the end, each with its right checksum.
bool OggPagesHold(const std::string& bytes);

// A sine of `seconds` (1 kHz, -6 dBFS, stereo 44.1 kHz) that ffmpeg writes with `output_options`
// (codec, muxer) into a file called `name` in the temporary folder. Empty when ffmpeg cannot.
std::string SineFileWith(const std::string& name, const std::string& output_options, double seconds);

// MPEG-1 layer III frames of silence (side information and main data all zero), 44.1 kHz stereo, one
// for each entry of `kbps` (a bit rate of the layer's table, 32-320) and none of them a Xing header: a
// variable bit rate whose frame sizes the test chooses. Each frame decodes to 1152 samples.
std::string SilentMp3Frames(const std::vector<int>& kbps);

// A copy of the file at `sound_path` in a Matroska audio file (.mka) as ffmpeg writes it, with
// `attachment` attached as a JPEG picture when it is not empty. Empty when ffmpeg cannot make it.
std::string MatroskaCopy(const std::string& sound_path, const std::string& name, const std::string& attachment);

// The bytes this process has read from files so far (/proc/self/io), -1 when unknown.
int64_t BytesReadByProcess();

// The whole file.
std::string ReadWholeFile(const std::string& path);

// Writes bytes to a file in the temporary folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);

}  // namespace orvo::testing
