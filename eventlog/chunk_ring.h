#pragma once

// A queue of plain records in fixed chunks: appending at the back and dropping at the
// front cost the same however many records it holds, no record ever moves, and the chunks
// of dropped records take new records again instead of fresh memory.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "eventlog/page_memory.h"

template <class T, size_t kChunkBytes = kLargePage>
class CHUNK_RING {
	static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
	static constexpr size_t kChunk = kChunkBytes / sizeof(T); // records a chunk holds
	static_assert(kChunk > 0);

	CHUNK_RING() = default;
	CHUNK_RING(const CHUNK_RING&) = delete;
	CHUNK_RING& operator=(const CHUNK_RING&) = delete;

	size_t size() const { return size_; }
	bool empty() const { return size_ == 0; }

	T& operator[](size_t i) { return At(head_ + i); }
	const T& operator[](size_t i) const { return At(head_ + i); }

	void push_back(const T& value)
	{
		if(tailRoom_ == 0)
			FindTail();
		*tail_++ = value;
		--tailRoom_;
		++size_;
	}

	// Drops the first `count` records (all when there are fewer).
	void pop_front(size_t count)
	{
		count = count < size_ ? count : size_;
		head_ += count;
		size_ -= count;
		const size_t spent = size_ == 0 ? chunks_.size() : head_ / kChunk;
		for(size_t c = 0; c < spent; ++c)
			GiveChunk(std::move(chunks_[c]));
		chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(spent));
		head_ = size_ == 0 ? 0 : head_ - spent * kChunk;
		if(size_ == 0)
			tailRoom_ = 0;
	}

	// Keeps the first `count` records.
	void truncate(size_t count)
	{
		if(count >= size_)
			return;
		size_ = count;
		tailRoom_ = 0;
		if(size_ == 0)
			head_ = 0;
		const size_t needed = size_ == 0 ? 0 : (head_ + size_ + kChunk - 1) / kChunk;
		while(chunks_.size() > needed) {
			GiveChunk(std::move(chunks_.back()));
			chunks_.pop_back();
		}
	}

	void clear() { truncate(0); }

	// Chunks in use and chunks kept for reuse.
	size_t Chunks() const { return chunks_.size(); }
	size_t SpareChunks() const { return spare_.size(); }

private:
	// At most this many chunks of dropped records wait for reuse.
	static constexpr size_t kMaxSpare = 2;

	T& At(size_t i) const { return reinterpret_cast<T*>(chunks_[i / kChunk].data())[i % kChunk]; }

	// Where the next record goes, with a fresh chunk when the last one is full.
	void FindTail()
	{
		const size_t end = head_ + size_;
		if(end == chunks_.size() * kChunk)
			chunks_.push_back(TakeChunk());
		tail_ = &At(end);
		tailRoom_ = kChunk - end % kChunk;
	}

	PAGES TakeChunk()
	{
		if(spare_.empty())
			return PAGES(kChunk * sizeof(T));
		PAGES chunk = std::move(spare_.back());
		spare_.pop_back();
		return chunk;
	}

	void GiveChunk(PAGES chunk)
	{
		if(spare_.size() < kMaxSpare)
			spare_.push_back(std::move(chunk));
	}

	std::vector<PAGES> chunks_;
	std::vector<PAGES> spare_;
	size_t head_ = 0; // index of the first record in chunks_.front()
	size_t size_ = 0;
	// Appending writes at tail_ while the chunk has room; no lookup of the chunk per record.
	T* tail_ = nullptr;
	size_t tailRoom_ = 0;
};
