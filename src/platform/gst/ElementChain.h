#pragma once

#include "platform/gst/GstPtr.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// Elements made from a list of factory names, all of them before any is used: a missing
// plugin is found up front and named in the error, and nothing half-built is left behind.
// Every bin of the engine is built through one.
class ElementChain {
public:
    ElementChain() = default;
    // An empty chain, with *error naming the first factory that is missing, when any is.
    static ElementChain make(const QList<QByteArray>& factories, QString* error);

    bool isEmpty() const { return m_elements.empty(); }
    int size() const { return int(m_elements.size()); }
    GstElement* at(int index) const { return m_elements.at(size_t(index)).get(); }
    GstElement* first() const { return m_elements.front().get(); }
    GstElement* last() const { return m_elements.back().get(); }

    // Puts element (made elsewhere: a stage, an encoder) at index; ignored when null.
    void insert(int index, GstElementPtr element);
    void append(GstElementPtr element) { insert(size(), std::move(element)); }

    // Adds every element to bin and links them in order. False, with *error naming the pair,
    // when two cannot be linked.
    bool addTo(GstBin* bin, QString* error) const;
    // A new bin holding the chain, linked, with the first element's sink pad and the last
    // one's src pad exposed as the bin's own when they have them. Null with *error.
    GstElementPtr intoBin(QString* error, const char* name = nullptr) const;

private:
    std::vector<GstElementPtr> m_elements;
};
