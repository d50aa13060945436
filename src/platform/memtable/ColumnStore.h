// Column-wise storage of a MemTable's rows. Rows live in slots that are only
// ever appended: a slot number never changes while the row exists, which is
// what bookmarks and the table's row order refer to. Fixed-width values take
// 8 bytes per cell; text and bytes go, each after its length, to a
// per-column arena of chunks that are never reallocated (a cell holds the
// value's position only), and nulls to a bitmap.
#pragma once

#include "FieldValue.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cv {

// The memory a table's columns draw their blocks and text chunks from. What
// columns give back when the table is emptied is kept for the next load, so
// that reloading a list reuses its pages instead of faulting in fresh ones;
// what a load does not take back is freed when it ends.
class StoragePool {
public:
    // A buffer of `bytes` (a spare one when there is one).
    std::unique_ptr<char[]> take(std::size_t bytes);
    void give(std::unique_ptr<char[]> buffer, std::size_t bytes);
    void releaseSpare();
    std::size_t spareBytes() const { return m_spareBytes; }

private:
    struct SizeClass {
        std::size_t bytes;
        std::vector<std::unique_ptr<char[]>> buffers;
    };
    std::vector<SizeClass> m_classes;
    std::size_t m_spareBytes = 0;
};

// A large load writes far more than the caches hold: asking for the cache
// line `ahead` bytes on before the stores reach it keeps them from waiting
// on memory. Only a hint: an address past the allocation is never touched,
// and pages not yet mapped are not faulted in.
inline void prefetchForWrite(const void* at, std::size_t ahead)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + ahead),
                       1, 0);
}

// An append-only array in fixed-size blocks: growing it never moves elements,
// so loading does not copy what it already stored.
template <typename T> class BlockArray {
public:
    explicit BlockArray(StoragePool* pool = nullptr) : m_pool(pool) {}
    BlockArray(BlockArray&&) noexcept = default;
    BlockArray& operator=(BlockArray&& other) noexcept
    {
        clear();
        m_pool = other.m_pool;
        m_blocks = std::move(other.m_blocks);
        m_size = std::exchange(other.m_size, 0);
        m_next = std::exchange(other.m_next, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        return *this;
    }
    ~BlockArray() { clear(); }

    void push_back(const T& v)
    {
        if (m_next == m_end)
            startBlock();
        *m_next++ = v;
        ++m_size;
        prefetchForWrite(m_next, kPrefetchAhead);
    }
    T& operator[](std::size_t i) { return block(i >> kBits)[i & kMask]; }
    const T& operator[](std::size_t i) const { return block(i >> kBits)[i & kMask]; }
    std::size_t size() const { return m_size; }
    void truncate(std::size_t n)
    {
        m_size = std::min(m_size, n);
        const std::size_t keep = (m_size + kMask) >> kBits;
        while (m_blocks.size() > keep) {
            release(std::move(m_blocks.back()));
            m_blocks.pop_back();
        }
        // A full last block leaves the cursor for the next push to start one.
        if ((m_size & kMask) != 0) {
            m_next = block(m_size >> kBits) + (m_size & kMask);
            m_end = block(m_size >> kBits) + kBlock;
        } else {
            m_next = m_end = nullptr;
        }
    }
    void clear() { truncate(0); }
    std::size_t memoryUsage() const
    {
        return m_blocks.capacity() * sizeof(m_blocks[0]) + m_blocks.size() * kBlockBytes;
    }

private:
    static constexpr std::size_t kPrefetchAhead = 256;
    static constexpr std::size_t kBits = 10;
    static constexpr std::size_t kBlock = std::size_t(1) << kBits;
    static constexpr std::size_t kMask = kBlock - 1;
    static constexpr std::size_t kBlockBytes = kBlock * sizeof(T);
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

    T* block(std::size_t b) const { return reinterpret_cast<T*>(m_blocks[b].get()); }
    // Called at a block boundary: the next block, a new one unless truncating kept it.
    Q_NEVER_INLINE void startBlock()
    {
        if ((m_size >> kBits) == m_blocks.size())
            m_blocks.push_back(allocate());
        m_next = block(m_size >> kBits);
        m_end = m_next + kBlock;
    }
    std::unique_ptr<char[]> allocate()
    {
        return m_pool ? m_pool->take(kBlockBytes)
                      : std::make_unique_for_overwrite<char[]>(kBlockBytes);
    }
    void release(std::unique_ptr<char[]> buffer)
    {
        if (m_pool)
            m_pool->give(std::move(buffer), kBlockBytes);
    }

    StoragePool* m_pool;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_size = 0;
    T* m_next = nullptr; // where the next push goes, within the last block
    T* m_end = nullptr;
};

class Column {
public:
    explicit Column(bool variableLength, StoragePool* pool = nullptr)
        : m_variable(variableLength), m_pool(pool), m_fixed(pool), m_positions(pool)
    {
    }
    Column(Column&&) noexcept = default;
    Column& operator=(Column&&) noexcept = default;
    ~Column() { clear(); }

    bool variableLength() const { return m_variable; }

    // Loading appends one cell at a time, in slot order; inline, as a large
    // load pushes millions of them.
    Q_ALWAYS_INLINE void pushNull()
    {
        if (m_variable)
            m_positions.push_back(kEmpty);
        else
            m_fixed.push_back(0);
        pushNullBit(true);
    }
    Q_ALWAYS_INLINE void pushFixed(std::int64_t v)
    {
        m_fixed.push_back(v);
        pushNullBit(false);
    }
    Q_ALWAYS_INLINE void pushBytes(std::string_view bytes)
    {
        m_positions.push_back(appendToArena(bytes));
        pushNullBit(false);
    }

    CellView cell(std::uint32_t slot) const;
    void set(std::uint32_t slot, const CellView& value);
    // Gives back the text space of a row that was deleted.
    void release(std::uint32_t slot);

    void clear();
    // Drops the cells of the newest slots (a load that failed half-way);
    // only valid while no cell has been rewritten since they were pushed.
    void truncate(std::uint32_t rows);
    std::size_t memoryUsage() const;

private:
    // Where a value starts in the arena: chunk << kOffsetBits | offset.
    using Position = std::uint32_t;
    static constexpr Position kEmpty = 0xFFFFFFFFu; // empty text, and null cells
    static constexpr int kOffsetBits = 20;
    static constexpr std::size_t kMaxChunk = std::size_t(1) << kOffsetBits;

    struct Chunk {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };

    bool isNull(std::uint32_t slot) const { return (m_nulls[slot >> 6] >> (slot & 63)) & 1u; }
    void setNullBit(std::uint32_t slot, bool null);
    // Small enough to inline into a load's loop; a new word every 64 rows
    // goes out of line.
    Q_ALWAYS_INLINE void pushNullBit(bool null)
    {
        const unsigned bit = m_size & 63;
        if (bit == 0) [[unlikely]]
            startNullWord(null);
        else if (null)
            m_nulls.back() |= std::uint64_t(1) << bit;
        ++m_size;
    }
    void startNullWord(bool null);
    // A value of 1 to 127 bytes (one length byte) that fits the last chunk
    // goes there inline; everything else through storeInArena.
    Q_ALWAYS_INLINE Position appendToArena(std::string_view bytes)
    {
        const std::size_t total = bytes.size() + 1;
        if (bytes.size() - 1 < 0x7F && !m_chunks.empty() &&
            m_chunks.back().size + total <= m_chunks.back().capacity) {
            Chunk& chunk = m_chunks.back();
            const auto position = Position((m_chunks.size() - 1) << kOffsetBits | chunk.size);
            char* out = chunk.data.get() + chunk.size;
            *out = char(bytes.size());
            std::memcpy(out + 1, bytes.data(), bytes.size());
            prefetchForWrite(out, 512);
            chunk.size += total;
            m_arenaBytes += total;
            return position;
        }
        return storeInArena(bytes);
    }
    Position storeInArena(std::string_view bytes);
    Chunk& chunkFor(std::size_t bytes);
    std::string_view bytesOf(Position p) const;
    void trimArenaTo(std::uint32_t rows);
    void compactArenaIfWasteful();
    void releaseChunks(std::vector<Chunk>& chunks);

    bool m_variable;
    StoragePool* m_pool;
    std::uint32_t m_size = 0;
    std::vector<std::uint64_t> m_nulls;
    BlockArray<std::int64_t> m_fixed; // fixed-width columns
    BlockArray<Position> m_positions; // variable-length columns
    std::vector<Chunk> m_chunks;      // capacity fixed when created
    std::size_t m_arenaBytes = 0;     // bytes in use, garbage included
    std::size_t m_garbage = 0;        // arena bytes no longer referenced
};

class ColumnStore {
public:
    ColumnStore() : m_pool(std::make_unique<StoragePool>()) {}

    // Drops every row and sets the column layout.
    void reset(const std::vector<bool>& variableLength);
    void clearRows();
    // Frees the memory the last rows left for a reload (after a load).
    void releaseSpare() { m_pool->releaseSpare(); }

    std::uint32_t slotCount() const { return m_slots; }
    int columnCount() const { return int(m_columns.size()); }

    Column& column(int i) { return m_columns[std::size_t(i)]; }
    const Column& column(int i) const { return m_columns[std::size_t(i)]; }
    CellView cell(std::uint32_t slot, int col) const { return column(col).cell(slot); }

    // Call after pushing one cell to every column.
    std::uint32_t commitPushedRow() { return m_slots++; }
    // Drops the newest slots, and cells pushed for a row not yet committed.
    void truncateRows(std::uint32_t rows);
    // A new slot with the given cells (one per column).
    std::uint32_t appendRow(const std::vector<CellData>& cells);
    void releaseRow(std::uint32_t slot);

    std::size_t memoryUsage() const;

private:
    std::unique_ptr<StoragePool> m_pool; // outlives the columns that draw on it
    std::vector<Column> m_columns;
    std::uint32_t m_slots = 0;
};

} // namespace cv
