#include "photo_source.h"

#include <cerrno>
#include <chrono>
#include <utility>

#include "read_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors that reading ahead leaves to the run itself: the photos that
// wait to be closed, the photo at its turn, the directory of a rename, and a
// few to spare.
constexpr int kReserved = static_cast<int>(Closer::kMostPending) + 8;

}  // namespace

Photo::Photo(Photo&& other) noexcept
    : source_(std::exchange(other.source_, nullptr)),
      file_(std::move(other.file_)),
      loaded_(other.loaded_),
      open_error_(other.open_error_),
      position_(other.position_) {}

Photo::~Photo() {
  if (source_) source_->handled(*this);
}

int Photo::rename(const char* from, const char* to) {
  source_->before_rename();
  int result = file_.rename(from, to);
  if (result == 0) source_->renamed(from, to, file_.identity());
  return result;
}

bool Photo::took_effect(const char* from, const char* to) {
  // The first bytes read of it are in the buffer still: the photo is read
  // only at its turn, and nothing else is read before it is renamed.
  if (!nothing_at(from) || !file_.is_at(to, source_->buffer_, loaded_)) return false;
  source_->renamed(from, to, file_.identity());
  return true;
}

PhotoSource::PhotoSource(const char* const* first, const char* const* last, bool (*is_photo)(const char*),
                         bool for_rename, char* buffer, int fixed_window)
    : for_rename_(for_rename), buffer_(buffer), window_(static_cast<int>(ReadRing::kSize), fixed_window) {
  for (const char* const* name = first; name != last; ++name)
    if (is_photo(*name)) photos_.push_back(*name);
  read_ahead_after(0);
}

PhotoSource::~PhotoSource() = default;

Photo PhotoSource::open(const char* path) {
  Photo photo(this, for_rename_);
  // The photos are asked for in their order; any other name is read at its turn.
  for (std::size_t k = next_; k < photos_.size(); ++k) {
    if (photos_[k] != path) continue;
    photo.position_ = k;
    next_ = k + 1;
    break;
  }
  if (photo.position_ && ring_) {
    PhotoFile early(for_rename_);
    ReadRing::Taken taken = ring_->take(*photo.position_, window_.fixed(), early, buffer_, photo.loaded_);
    if (taken.begun) window_.read_ahead(taken.took, taken.in_flight, taken.waited);
    if (taken.read_ahead && !log_.may_have_changed(path, early.identity(), taken.renames_seen)) {
      photo.file_ = std::move(early);
      return photo;
    }
    // Not read, or read before a rename of this run that may have changed
    // what its name stands for: it is opened again.
    if (early.is_open()) ring_->close_later(std::move(early));
    photo.loaded_ = 0;
  }
  open_at_its_turn(path, photo);
  return photo;
}

void PhotoSource::open_at_its_turn(const char* path, Photo& photo) {
  auto start = Clock::now();
  bool opened = photo.file_.open(path);
  int error = errno;
  if (!opened && out_of_files(errno) && ring_) {
    // The photos read ahead hold the descriptors this one needs.
    ring_->give_back_files();
    opened = photo.file_.open(path);
    error = errno;
  }
  if (opened) {
    photo.loaded_ = photo.file_.read(buffer_, first_block_size(photo.file_));
  } else {
    photo.open_error_ = error;
  }
  // How long a read at its turn takes tells what the storage is like.
  window_.read_at_its_turn(Clock::now() - start);
}

void PhotoSource::handled(Photo& photo) {
  // A photo read ahead is closed by a helper, on a FUSE mount where a close
  // waits for the daemon.
  if (ring_ && photo.file_.is_open()) ring_->close_later(std::move(photo.file_));
  if (photo.position_) read_ahead_after(*photo.position_ + 1);
}

void PhotoSource::before_rename() {
  if (ring_) ring_->before_rename();
}

void PhotoSource::renamed(const char* from, const char* to, const FileIdentity& file) {
  log_.record(from, to, file);
  if (ring_) ring_->renames_made(log_.count());
}

// Photos up to the window's size after the first `handled` may be read ahead.
void PhotoSource::read_ahead_after(std::size_t handled) {
  if (window_.size() == 0 || handled >= photos_.size()) return;
  if (!ring_ && !start_reading_ahead()) return;
  ring_->allow_until(handled + static_cast<std::size_t>(window_.size()), window_.size());
}

// Each photo read ahead and not yet handled holds a descriptor: the window
// is kept to what the process may still open, less what the run itself needs.
bool PhotoSource::start_reading_ahead() {
  if (gave_up_) return false;
  window_.limit(room_for_files(static_cast<int>(ReadRing::kSize) + kReserved) - kReserved);
  if (window_.size() == 0) {
    gave_up_ = true;
    return false;
  }
  ring_ = std::make_unique<ReadRing>(photos_);
  ring_->renames_made(log_.count());
  return true;
}
