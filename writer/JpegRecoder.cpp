#include "writer/JpegRecoder.h"

#include <csetjmp>

#include "writer/JpegEncoder.h"
#include "writer/JpegErrors.h"

namespace packwriter {

namespace {

constexpr std::size_t kFirstOutputBytes = 64 * 1024;

// The compressor's output, growing in a vector that the caller owns, so that nothing
// leaks when the library jumps back from an error half-way through.
struct VectorDestination : jpeg_destination_mgr {
  Stream bytes;

  VectorDestination() {
    init_destination = Start;
    empty_output_buffer = Grow;
    term_destination = Finish;
  }

  static VectorDestination& Of(j_compress_ptr cinfo) { return *static_cast<VectorDestination*>(cinfo->dest); }

  static void Start(j_compress_ptr cinfo) {
    VectorDestination& self = Of(cinfo);
    self.bytes.resize(kFirstOutputBytes);
    self.next_output_byte = self.bytes.data();
    self.free_in_buffer = self.bytes.size();
  }

  // The library calls this only when the whole buffer is full.
  static boolean Grow(j_compress_ptr cinfo) {
    VectorDestination& self = Of(cinfo);
    const std::size_t full = self.bytes.size();
    self.bytes.resize(full * 2);
    self.next_output_byte = self.bytes.data() + full;
    self.free_in_buffer = self.bytes.size() - full;
    return TRUE;
  }

  static void Finish(j_compress_ptr cinfo) {
    VectorDestination& self = Of(cinfo);
    self.bytes.resize(self.bytes.size() - self.free_in_buffer);
  }
};

}  // namespace

// A longjmp from error_exit skips only the library's C frames: every C++ object used
// after it exists before setjmp, and both structures start zeroed, so destroying the one
// not yet created does nothing.
std::optional<std::string> RecodeWithRestarts(const Stream& stream, Stream& recoded) {
  jpeg_decompress_struct source{};
  jpeg_compress_struct target{};
  JpegErrors errors;
  VectorDestination destination;
  source.err = errors.Attach();
  target.err = source.err;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    return std::string(errors.message);
  }
  jpeg_create_decompress(&source);
  jpeg_mem_src(&source, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&source, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
  NoteUncodedCoefficients(source, errors);
  if (auto damage = errors.Damage()) {
    jpeg_destroy_decompress(&source);
    return damage;
  }

  jpeg_create_compress(&target);
  target.dest = &destination;
  jpeg_copy_critical_parameters(&source, &target);
  target.arith_code = FALSE;
  target.optimize_coding = TRUE;
  target.restart_in_rows = kMcuRowsPerRestart;
  jpeg_write_coefficients(&target, coefficients);
  jpeg_finish_compress(&target);
  jpeg_finish_decompress(&source);
  jpeg_destroy_compress(&target);
  jpeg_destroy_decompress(&source);
  recoded = std::move(destination.bytes);
  return std::nullopt;
}

}  // namespace packwriter
