#include "closer.h"

#include <utility>

bool Closer::add(PhotoFile&& file, std::optional<PhotoFile>& overflow) {
  if (pending_.size() >= kMostPending) {
    overflow.emplace(std::move(file));
    return true;
  }
  pending_.push_back(std::move(file));
  return pending_.size() == kBatch;
}

std::optional<PhotoFile> Closer::take() {
  if (pending_.empty()) return std::nullopt;
  std::optional<PhotoFile> file(std::move(pending_.back()));
  pending_.pop_back();
  return file;
}

std::vector<PhotoFile> Closer::take_all() { return std::exchange(pending_, {}); }
