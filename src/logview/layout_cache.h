#pragma once

#include "core/logview/rich_document.h"
#include "logview/piece_index.h"

#include <QFont>
#include <QObject>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace brevolta {

// The layouts of the pieces the message view showed last, made when first asked for, at
// the view's text width and in its font. A piece's layout is its text with the document's
// colours, sizes and styles, wrapped at word boundaries (anywhere inside a word too long
// for a line). Every size is drawn at the view's scale: the document's own and the font's.
//
// A reference entry() hands out stays valid until control returns to the event loop: once
// the cache holds too many pieces or characters it queues its own trim on its owner, so no
// handler of the view trims, and none can drop a layout another part of it still holds.
class LayoutCache {
public:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        int height = 0;
        qsizetype length = 0;  // characters of the piece
        quint64 lastUse = 0;
    };

    struct Stats {
        qsizetype pieces = 0;
        qsizetype characters = 0;
    };

    // textWidth and font are asked for at every use: the cache follows the view's width by
    // itself and is told of a change of font through invalidate(). The trim runs as a queued
    // call on owner, which outlives the cache.
    LayoutCache(QObject* owner, const RichDocument& document, const PieceIndex& pieces,
                std::function<int()> textWidth, std::function<const QFont&()> font);

    // Drops every layout: a new document, a new font.
    void invalidate();
    // The scale every size is drawn at, 1 as the document gives them; a new one drops every
    // layout.
    void setScale(qreal scale);
    // The view's font at the scale: what text without a size of its own is laid out in.
    const QFont& scaledFont();
    // Drops the layouts of one paragraph, after its mark changed.
    void dropParagraph(qsizetype p);
    // Drops the layouts of paragraph `from` and of every one after it.
    void dropFrom(qsizetype from);
    // False once the view's text width has changed since the layouts were made.
    bool hasCurrentWidth() const { return layoutWidth_ == textWidth_(); }

    // The piece's layout, made now unless the cache holds it. A reference stays valid while
    // other pieces are laid out, until the event loop runs again; within one event only
    // invalidate(), dropParagraph(), dropFrom() and a new width drop entries.
    Entry& entry(PieceRef r);
    QTextLayout& layout(PieceRef r) { return *entry(r).layout; }
    int height(PieceRef r) { return entry(r).height; }

    // The lines paragraph p wraps into: counted where its pieces are laid out, else
    // estimated from the font's average character width (no long paragraph is laid out
    // whole just to count it).
    qsizetype lineCount(qsizetype p);

    Stats stats() const;

private:
    // Queues trim() once the cache is over its limits and no trim is queued yet.
    void trimLater();
    // Drops the least recently used layouts, down to half of both limits.
    void trim();
    const QTextCharFormat& charFormat(std::uint32_t index);
    QFont fontFor(const TextFormat& f);
    void build(Entry& e, PieceRef r);
    // Drops the layouts of paragraphs from..end-1.
    void dropParagraphs(qsizetype from, qsizetype end);

    QObject* owner_;
    const RichDocument& doc_;
    const PieceIndex& pieces_;
    std::function<int()> textWidth_;
    std::function<const QFont&()> font_;
    // Node-based, so a reference to an entry stays valid while other pieces are laid out.
    std::unordered_map<PieceRef, Entry, PieceHash> cache_;
    qsizetype cachedChars_ = 0;
    quint64 useClock_ = 0;
    int layoutWidth_ = -1;
    bool trimQueued_ = false;
    std::vector<std::optional<QTextCharFormat>> charFormats_;
    qreal scale_ = 1;
    std::optional<QFont> scaledFont_;
};

}  // namespace brevolta
