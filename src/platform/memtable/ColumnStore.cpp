/*
 * Implements the column store. Each Column keeps a null bitmap with one bit per slot, plus either
 * a BlockArray of 8-byte fixed values or a BlockArray of arena positions. The positions point to
 * length-prefixed values held in chunks. Blocks and chunks of standard sizes are taken from the
 * shared StoragePool and given back to it, so clearing and reloading a table reuses buffers.
 * Rewriting or releasing a variable-length cell leaves its old bytes behind as garbage, which
 * compaction reclaims once garbage makes up half the arena. ColumnStore pushes one cell to each
 * column and then commits the slot.
 */
#include "ColumnStore.h"

#include "platform/abi/Exception.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cv {
namespace {

// Compaction waits until at least this much garbage has built up, so small arenas are never
// rebuilt.
constexpr std::size_t kCompactThreshold = 64 * 1024;
constexpr std::size_t kFirstChunk = 4096;
// A Position is 32 bits with 20 of them for the offset, which leaves 12 bits, so 4096 chunks, for
// the chunk index.
constexpr std::size_t kMaxChunks = std::size_t(1) << (32 - 20);
// Largest value length a position can lead to: the prefix takes five bytes.
constexpr std::size_t kMaxValue = std::numeric_limits<std::uint32_t>::max() - 8;

// Lengths go before their bytes in 7-bit groups, low group first: one byte
// for the short texts of a hospital list.
std::size_t lengthPrefixSize(std::size_t length)
{
    // Example: 300 needs two bytes, since 300 >> 7 is 2, which is below 0x80. 127 needs one byte.
    std::size_t n = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++n;
    }
    return n;
}

char* writeLength(char* out, std::size_t length)
{
    // Example: 300 is written as 0xAC (its low seven bits, 44, with the continuation bit set),
    // followed by 0x02.
    while (length >= 0x80) {
        *out++ = char(std::uint8_t(length) | 0x80);
        length >>= 7;
    }
    *out++ = char(length);
    return out;
}

std::string_view readValue(const char* at)
{
    // Reverses writeLength: it reads groups until one lacks the high bit, then views `length`
    // bytes starting right after the prefix.
    std::size_t length = 0;
    int shift = 0;
    std::uint8_t byte;
    do {
        byte = std::uint8_t(*at++);
        length |= std::size_t(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    return {at, length};
}

} // namespace

// --- StoragePool -------------------------------------------------------------------------

std::unique_ptr<char[]> StoragePool::take(std::size_t bytes)
{
    // A linear search over the size classes. Only an exact size match is reused; a request of any
    // other size gets freshly allocated, uninitialised memory.
    for (SizeClass& c : m_classes) {
        if (c.bytes == bytes && !c.buffers.empty()) {
            std::unique_ptr<char[]> buffer = std::move(c.buffers.back());
            c.buffers.pop_back();
            m_spareBytes -= bytes;
            return buffer;
        }
    }
    return std::make_unique_for_overwrite<char[]>(bytes);
}

// A null buffer is ignored. Otherwise the buffer is kept under its exact size, with a new class
// created for a size seen for the first time, and it is counted in spareBytes.
void StoragePool::give(std::unique_ptr<char[]> buffer, std::size_t bytes)
{
    if (!buffer)
        return;
    auto it = std::find_if(m_classes.begin(), m_classes.end(),
                           [bytes](const SizeClass& c) { return c.bytes == bytes; });
    if (it == m_classes.end())
        it = m_classes.insert(m_classes.end(), SizeClass{bytes, {}});
    it->buffers.push_back(std::move(buffer));
    m_spareBytes += bytes;
}

void StoragePool::releaseSpare()
{
    // Frees every buffer kept here. Buffers that columns have already taken are not affected.
    m_classes.clear();
    m_spareBytes = 0;
}

// --- Column ------------------------------------------------------------------------------

void Column::setNullBit(std::uint32_t slot, bool null)
{
    // slot >> 6 picks the 64-bit word and slot & 63 the bit within it, so slot 70 is bit 6 of word
    // 1.
    const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
    if (null)
        m_nulls[slot >> 6] |= bit;
    else
        m_nulls[slot >> 6] &= ~bit;
}

void Column::startNullWord(bool null)
{
    // Starts the word for slots 64k to 64k+63, with the bit of its first slot set as given.
    m_nulls.push_back(std::uint64_t(null));
}

// The last chunk when the value fits, else a new one: chunks grow from 4 KiB
// to 1 MiB so that small tables stay small; a larger value gets a chunk of
// its own.
Column::Chunk& Column::chunkFor(std::size_t bytes)
{
    // Capacity is 4096 << min(chunk count, 8): the first chunk gets 4 KiB, and the ninth and every
    // later one 1 MiB (4096 << 8), unless `bytes` is larger.
    if (!m_chunks.empty() && m_chunks.back().size + bytes <= m_chunks.back().capacity)
        return m_chunks.back();
    // The chunk index has to fit in the 12 bits above the offset.
    if (m_chunks.size() >= kMaxChunks)
        throw Exception(QStringLiteral("一列的文本超出了数据表的存储容量"));
    const std::size_t grown = kFirstChunk << std::min<std::size_t>(m_chunks.size(), 8);
    const std::size_t capacity = std::max(std::min(kMaxChunk, grown), bytes);
    Chunk chunk;
    // Only the standard sizes come back for another load.
    chunk.data = capacity <= kMaxChunk && m_pool ? m_pool->take(capacity)
                                                 : std::make_unique_for_overwrite<char[]>(capacity);
    chunk.capacity = capacity;
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back();
}

Column::Position Column::storeInArena(std::string_view bytes)
{
    static_assert(kOffsetBits == 20, "kMaxChunks assumes 20 offset bits");
    // An empty value takes no arena space. Null cells also hold kEmpty, and only the null bitmap
    // tells the two apart.
    if (bytes.empty())
        return kEmpty;
    if (bytes.size() > kMaxValue)
        throw Exception(QStringLiteral("超过 4 GiB 的值不能存储"));
    const std::size_t total = lengthPrefixSize(bytes.size()) + bytes.size();
    Chunk& chunk = chunkFor(total);
    // Example: the third chunk (index 2) at offset 100 gives 2 << 20 | 100 = 2097252.
    const Position position = Position((m_chunks.size() - 1) << kOffsetBits | chunk.size);
    char* out = writeLength(chunk.data.get() + chunk.size, bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    chunk.size += total;
    m_arenaBytes += total;
    return position;
}

std::string_view Column::bytesOf(Position p) const
{
    // kEmpty has to be checked first, because its bits would otherwise decode to chunk 4095 at
    // offset 0xFFFFF.
    if (p == kEmpty)
        return {};
    const Chunk& chunk = m_chunks[p >> kOffsetBits];
    return readValue(chunk.data.get() + (p & (kMaxChunk - 1)));
}

CellView Column::cell(std::uint32_t slot) const
{
    // Null is checked first because a null cell holds 0 or kEmpty, which would otherwise read as a
    // real value.
    if (isNull(slot))
        return {};
    if (!m_variable)
        return {false, m_fixed[slot], {}};
    return {false, 0, bytesOf(m_positions[slot])};
}

void Column::set(std::uint32_t slot, const CellView& value)
{
    if (m_variable) {
        // A null cell referenced no bytes, so only a non-null old value adds to the garbage. Its
        // length prefix is counted too, matching what was added to m_arenaBytes when it was
        // stored.
        if (!isNull(slot)) {
            const std::string_view old = bytesOf(m_positions[slot]);
            m_garbage += old.empty() ? 0 : lengthPrefixSize(old.size()) + old.size();
        }
        // The new bytes may come from this very arena, which compaction rebuilds.
        const std::string copy(value.null ? std::string_view() : value.bytes);
        m_positions[slot] = value.null ? kEmpty : appendToArena(copy);
        setNullBit(slot, value.null);
        // Compaction runs only after the new position has been stored, so the new value is moved
        // along with all the others.
        compactArenaIfWasteful();
        return;
    }
    m_fixed[slot] = value.null ? 0 : value.fixed;
    setNullBit(slot, value.null);
}

// Writes a null, which turns the slot's old text into garbage that counts toward compaction. The
// slot number itself stays in use.
void Column::release(std::uint32_t slot)
{
    set(slot, CellView{});
}

void Column::compactArenaIfWasteful()
{
    // Example: 70,000 garbage bytes in a 120,000-byte arena trigger compaction (70,000 ≥ 65,536
    // and 140,000 ≥ 120,000). In a 150,000-byte arena they do not.
    if (m_garbage < kCompactThreshold || m_garbage * 2 < m_arenaBytes)
        return;
    // The old chunks stay alive until every live value has been copied out of them, and only then
    // go back to the pool.
    std::vector<Chunk> old = std::move(m_chunks);
    m_chunks.clear();
    m_arenaBytes = 0;
    m_garbage = 0;
    // Values are copied in slot order, so after compaction the arena again runs in slot order,
    // which is the order trimArenaTo assumes.
    for (std::uint32_t slot = 0; slot < m_size; ++slot) {
        Position& p = m_positions[slot];
        if (isNull(slot) || p == kEmpty)
            continue;
        p = appendToArena(readValue(old[p >> kOffsetBits].data.get() + (p & (kMaxChunk - 1))));
    }
    releaseChunks(old);
}

void Column::releaseChunks(std::vector<Chunk>& chunks)
{
    // Only chunks of a standard size go back to the pool. An oversized chunk is freed when
    // `chunks` is cleared.
    for (Chunk& chunk : chunks)
        if (m_pool && chunk.capacity <= kMaxChunk)
            m_pool->give(std::move(chunk.data), chunk.capacity);
    chunks.clear();
}

void Column::clear()
{
    m_size = 0;
    m_garbage = 0;
    m_arenaBytes = 0;
    // Assigning a fresh vector releases the bitmap's memory, which clear() alone would keep.
    m_nulls = std::vector<std::uint64_t>();
    m_fixed.clear();
    m_positions.clear();
    releaseChunks(m_chunks);
    m_chunks.shrink_to_fit();
}

void Column::truncate(std::uint32_t rows)
{
    if (rows >= m_size)
        return;
    // trimArenaTo reads m_size and the positions of the slots being dropped, so it has to run
    // before they are cut.
    if (m_variable)
        trimArenaTo(rows);
    m_size = rows;
    m_fixed.truncate(rows);
    m_positions.truncate(rows);
    // Keeps (rows + 63) / 64 words and zeroes the bits from `rows` upward in the last one. For
    // example, rows 70 keeps 2 words and masks the second with (1 << 6) - 1. pushNullBit only ever
    // sets bits in a word already started, so a stale 1 would make a later non-null cell read as
    // null.
    m_nulls.resize((rows + 63) / 64);
    if (rows & 63)
        m_nulls.back() &= (std::uint64_t(1) << (rows & 63)) - 1;
}

// Cells from `rows` on were appended last, so their bytes end the arena.
void Column::trimArenaTo(std::uint32_t rows)
{
    // The first dropped cell that is neither null nor empty marks where the arena must now end:
    // its chunk is cut back to that cell's offset and every later chunk is released. If there is
    // no such cell, the arena is left as it is.
    for (std::uint32_t slot = rows; slot < m_size; ++slot) {
        const Position p = m_positions[slot];
        if (isNull(slot) || p == kEmpty)
            continue;
        const std::size_t chunkIndex = p >> kOffsetBits;
        // m_arenaBytes loses the whole size of the kept chunk and of every later chunk, then gains
        // back the kept chunk's new size.
        for (std::size_t c = chunkIndex; c < m_chunks.size(); ++c)
            m_arenaBytes -= m_chunks[c].size;
        std::vector<Chunk> dropped;
        for (std::size_t c = chunkIndex + 1; c < m_chunks.size(); ++c)
            dropped.push_back(std::move(m_chunks[c]));
        m_chunks.resize(chunkIndex + 1);
        releaseChunks(dropped);
        m_chunks.back().size = p & (kMaxChunk - 1);
        m_arenaBytes += m_chunks.back().size;
        return;
    }
}

std::size_t Column::memoryUsage() const
{
    // Counts capacities rather than sizes: the reserved space of the vectors and the full capacity
    // of every chunk.
    std::size_t total = m_nulls.capacity() * sizeof(std::uint64_t) + m_fixed.memoryUsage() +
                        m_positions.memoryUsage() + m_chunks.capacity() * sizeof(Chunk);
    for (const Chunk& chunk : m_chunks)
        total += chunk.capacity;
    return total;
}

// --- ColumnStore -------------------------------------------------------------------------

void ColumnStore::reset(const std::vector<bool>& variableLength)
{
    // Replacing the columns destroys the old ones, and their destructors give their buffers back
    // to the pool before the new columns draw on it.
    m_columns.clear();
    m_columns.reserve(variableLength.size());
    for (bool v : variableLength)
        m_columns.emplace_back(v, m_pool.get());
    m_slots = 0;
}

void ColumnStore::clearRows()
{
    for (Column& c : m_columns)
        c.clear();
    m_slots = 0;
}

std::uint32_t ColumnStore::appendRow(const std::vector<CellData>& cells)
{
    // Slots are 32-bit. This check stops before m_slots would wrap, so the largest slot number is
    // never handed out.
    if (m_slots == std::numeric_limits<std::uint32_t>::max())
        throw Exception(QStringLiteral("数据表的行数过多"));
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // `cells` must hold at least one entry per column. How each cell is pushed follows the
        // column's layout, not what the cell holds.
        const CellData& c = cells[i];
        if (c.null)
            m_columns[i].pushNull();
        else if (m_columns[i].variableLength())
            m_columns[i].pushBytes(c.view().bytes);
        else
            m_columns[i].pushFixed(c.fixed);
    }
    return commitPushedRow();
}

void ColumnStore::truncateRows(std::uint32_t rows)
{
    // Every column is cut to the new slot count. This also drops cells pushed for a row that was
    // not committed, since those columns ran past m_slots.
    m_slots = std::min(m_slots, rows);
    for (Column& c : m_columns)
        c.truncate(m_slots);
}

void ColumnStore::releaseRow(std::uint32_t slot)
{
    // The slot stays allocated and keeps its number; only the bytes of its variable-length cells
    // become reclaimable.
    for (Column& c : m_columns)
        c.release(slot);
}

std::size_t ColumnStore::memoryUsage() const
{
    // Includes the pool's spare buffers, since they stay allocated until releaseSpare is called.
    std::size_t total = m_columns.capacity() * sizeof(Column) + m_pool->spareBytes();
    for (const Column& c : m_columns)
        total += c.memoryUsage();
    return total;
}

} // namespace cv
