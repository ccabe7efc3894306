#include "readahead/photo_source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "read_ahead_window.h"
#include "read_buffer.h"
#include "read_ring.h"
#include "rename_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors that reading ahead leaves to the run itself: the photos that
// wait to be closed, the photo at its turn, the folder it lies in (two
// descriptors), and a few to spare.
constexpr int kReserved = static_cast<int>(Closer::kMostPending) + 8;

}  // namespace

struct PhotoSource::Ahead {
  explicit Ahead(int fixed_window) : window(static_cast<int>(ReadRing::kSize), fixed_window) {}

  ReadAheadWindow window;
  RenameLog log;
  std::unique_ptr<ReadRing> ring;  // made once reading ahead first pays
  bool gave_up = false;            // no room for reading ahead
};

Photo::Photo(PhotoSource* source, const Argument& argument, std::size_t index, bool for_rename)
    : source_(source),
      name_(argument.name),
      is_photo_(argument.is_photo),
      index_(index),
      file_(for_rename),
      room_(borrow_read_buffer()),
      room_size_(room_ ? kReadLimit : 0) {}

Photo::Photo(Photo&& other) noexcept
    : source_(std::exchange(other.source_, nullptr)),
      name_(other.name_),
      is_photo_(other.is_photo_),
      index_(other.index_),
      file_(std::move(other.file_)),
      room_(std::exchange(other.room_, nullptr)),
      room_size_(std::exchange(other.room_size_, 0)),
      own_room_(std::move(other.own_room_)),
      loaded_(std::exchange(other.loaded_, 0)),
      open_error_(other.open_error_),
      position_(other.position_) {}

Photo::~Photo() {
  if (source_) source_->handled(*this);
  if (!own_room_) give_back_read_buffer(room_);
}

// Room of its own grows as it is read: most photos read aside need their
// first block alone.
void Photo::make_room(std::size_t size) {
  if (size <= room_size_) return;
  auto room = std::make_unique_for_overwrite<char[]>(size);
  if (loaded_ > 0) std::memcpy(room.get(), room_, loaded_);
  if (!own_room_) give_back_read_buffer(room_);
  own_room_ = std::move(room);
  room_ = own_room_.get();
  room_size_ = size;
}

bool Photo::read_to(std::size_t size) {
  size = std::min(size, kReadLimit);
  if (size <= loaded_) return true;
  make_room(size);
  errno = 0;
  std::size_t got = file_.read(room_ + loaded_, size - loaded_);
  loaded_ += got;
  if (loaded_ == size) return true;
  source_->failed(errno);
  return false;
}

void Photo::done_reading() { source_->done_reading(*this); }

int Photo::rename(const char* to) {
  source_->before_rename();
  int result = file_.rename(name_, to);
  int error = errno;
  if (result == 0) {
    source_->renamed(*this, to);
  } else {
    source_->failed(error);
  }
  errno = error;
  return result;
}

PhotoFile::Outcome Photo::outcome_of_failed_rename(const char* to, int error) {
  PhotoFile::Outcome outcome = file_.outcome_of_failed_rename(name_, to, error, head());
  // Photos read ahead that a rename which may have been made spoiled are
  // opened again.
  if (outcome != PhotoFile::Outcome::kRefused) source_->renamed(*this, to);
  return outcome;
}

PhotoSource::PhotoSource(std::vector<Argument> arguments, bool for_rename, int fixed_window)
    : arguments_(std::move(arguments)), for_rename_(for_rename), ahead_(std::make_unique<Ahead>(fixed_window)) {
  for (const Argument& argument : arguments_)
    if (argument.is_photo) photos_.push_back(argument.name);
  read_ahead_after(0);
}

PhotoSource::~PhotoSource() = default;

Photo PhotoSource::next() {
  std::size_t index = handed_++;
  Photo photo(this, arguments_[index], index, for_rename_);
  if (!photo.is_photo_) return photo;
  photo.position_ = next_photo_++;
  if (ahead_->ring) {
    PhotoFile early(for_rename_);
    photo.make_room(kFirstBlock);
    ReadRing::Taken taken =
        ahead_->ring->take(*photo.position_, ahead_->window.fixed(), early, photo.room_, photo.loaded_);
    if (taken.begun) ahead_->window.read_ahead(taken.took, taken.in_flight, taken.waited);
    if (taken.read_ahead && !ahead_->log.may_have_changed(photo.name_, early.identity(), taken.renames_seen)) {
      photo.file_ = std::move(early);
      return photo;
    }
    // Not read, or read before a rename of this run that may have changed
    // what its name stands for: it is opened again.
    if (early.is_open()) ahead_->ring->close_later(std::move(early));
    photo.loaded_ = 0;
  }
  open_at_its_turn(photo);
  return photo;
}

Photo PhotoSource::aside(const char* name) {
  Photo photo(this, {name, true}, arguments_.size(), false);
  open_and_read_first_block(photo);
  return photo;
}

void PhotoSource::open_at_its_turn(Photo& photo) {
  auto start = Clock::now();
  open_and_read_first_block(photo);
  // How long a read at its turn takes tells what the storage is like.
  ahead_->window.read_at_its_turn(Clock::now() - start);
}

bool PhotoSource::open_and_read_first_block(Photo& photo) {
  bool opened = photo.file_.open(photo.name_);
  int error = errno;
  if (!opened && out_of_files(errno) && ahead_->ring) {
    // The photos read ahead hold the descriptors this one needs.
    ahead_->ring->give_back_files();
    opened = photo.file_.open(photo.name_);
    error = errno;
  }
  if (!opened) {
    photo.open_error_ = error;
    failed(error);
    return false;
  }
  std::size_t wanted = first_block_size(photo.file_.regular(), photo.file_.size());
  photo.make_room(wanted);
  errno = 0;
  photo.loaded_ = photo.file_.read(photo.room_, wanted);
  if (photo.loaded_ < wanted) failed(errno);
  return true;
}

void PhotoSource::done_reading(Photo& photo) {
  // A photo that is not to be renamed is closed once it is read; one read
  // ahead by a helper, where the close waits for a FUSE daemon, is closed by
  // a helper too, as a photo handled is.
  if (!for_rename_ && ahead_->ring && photo.file_.is_open()) {
    ahead_->ring->close_later(std::move(photo.file_));
    return;
  }
  photo.file_.done_reading();
}

void PhotoSource::handled(Photo& photo) {
  // A photo read ahead is closed by a helper, on a FUSE mount where a close
  // waits for the daemon.
  if (ahead_->ring && photo.file_.is_open()) ahead_->ring->close_later(std::move(photo.file_));
  if (photo.position_) read_ahead_after(*photo.position_ + 1);
}

void PhotoSource::before_rename() {
  if (ahead_->ring) ahead_->ring->before_rename();
}

void PhotoSource::renamed(const Photo& photo, const char* to) {
  ahead_->log.record(photo.name_, to, photo.file_.identity());
  if (ahead_->ring) ahead_->ring->renames_made(ahead_->log.count());
}

void PhotoSource::failed(int error) {
  if (gone_ == 0 && file_system_gone(error)) gone_ = error;
}

// Photos up to the window's size after the first `handled` may be read ahead.
void PhotoSource::read_ahead_after(std::size_t handled) {
  ReadAheadWindow& window = ahead_->window;
  if (window.size() == 0 || handled >= photos_.size()) return;
  if (!ahead_->ring && !start_reading_ahead()) return;
  ahead_->ring->allow_until(handled + static_cast<std::size_t>(window.size()), window.size());
}

// Each photo read ahead and not yet handled holds a descriptor: the window
// is kept to what the process may still open, less what the run itself needs.
bool PhotoSource::start_reading_ahead() {
  if (ahead_->gave_up) return false;
  auto ring = std::make_unique<ReadRing>(photos_, for_rename_, kReserved);
  ReadAheadWindow& window = ahead_->window;
  window.limit(ring->room());
  if (window.size() == 0) {
    ahead_->gave_up = true;
    return false;
  }
  ahead_->ring = std::move(ring);
  ahead_->ring->renames_made(ahead_->log.count());
  return true;
}
