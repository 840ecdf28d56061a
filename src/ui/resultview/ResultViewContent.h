// What the result view holds: its text, the kind of each line, and the records of the files whose
// blocks it shows, each record tied to its block's lines. A file's block comes in with its record
// and is typed line by line from that record (FileBlockKinds), so the view knows which of its
// lines is a file's name line or which digest's line without reading its text back, colours each
// line from its kind, and follows every deletion with the records: a record whose name line is no
// longer whole (deleted, cut, or joined to a neighbour) leaves Records(); one whose digest line is
// no longer whole loses that digest, so the checksum files of that digest leave the file out.
// Checksum files are written from Records(), so one saved from the view lists exactly the files
// whose blocks the view shows at that moment.
//
// A deletion costs what it touches: the lines it takes away or joins and their records, the chunks
// of text it changes, and a step per chunk of text; never a pass over the whole view.
//
// Lines of other blocks (summaries, notices, the start-up hint) are typed by their colour alone
// when they come in (LineTone); so is a line that a deletion made out of several.
#pragma once

#include <cstddef>
#include <string_view>

#include "FileBlock.h"
#include "FileRecords.h"
#include "ResultViewText.h"
#include "ResultViewTone.h"

class TViewContent {
public:
    explicit TViewContent(size_t ChunkUnits = TViewText::DefaultChunkUnits) : text_(ChunkUnits) {}

    const TViewText& Text() const { return text_; }
    const TFileRecords& Records() const { return records_; }
    TLineKind Kind(size_t Line) const { return static_cast<TLineKind>(text_.Tag(Line).Kind); }
    TLineTone Tone(size_t Line) const;

    // Replaces the text with Text; the records stay until ClearRecords (or Clear).
    bool SetText(std::wstring_view Text);
    // Appends Text as new lines at the end, as a line list does: a last line without its break
    // gets one first, and Text is followed by a break. False, with nothing changed, when memory
    // ran out; Essential lifts the byte limit.
    bool AddLines(std::wstring_view Text, bool Essential);
    // Makes room for Record, so that the AddFile of it that follows asks the records for no
    // memory; throws std::bad_alloc, with nothing changed, when there is none.
    void PrepareFile(const TFileRecord& Record) { records_.Prepare(Record); }
    // Appends Block, Record's block as FileBlock wrote it under Options, as AddLines does, with
    // Record in Records() behind it. False, with neither in, when memory ran out.
    bool AddFile(const TFileRecord& Record, std::wstring_view Block, const THashOptions& Options);
    // Deletes the characters From..To, and from the records what the deletion breaks.
    void Erase(size_t From, size_t To);
    void Clear();
    void ClearRecords() { records_.clear(); }
    void LimitBytes(size_t Bytes) { text_.SetByteLimit(Bytes); }

private:
    bool AppendLines(std::wstring_view Text, const std::vector<TLineTag>& Tags, bool Essential);

    TViewText text_;
    TFileRecords records_;
};
