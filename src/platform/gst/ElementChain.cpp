/*
 * Holds owned element handles in chain order. make fills the chain, insert and append splice in
 * elements built elsewhere, and addTo or intoBin put the elements into a bin and link each one to
 * the next.
 */
#include "platform/gst/ElementChain.h"

ElementChain ElementChain::make(const QList<QByteArray>& factories, QString* error) {
    ElementChain chain;
    for (const QByteArray& factory : factories) {
        GstElementPtr element = makeElement(factory.constData());
        if (!element) {
            if (error)
                *error = missingElementText(factory.constData());
            // The elements made so far go with the chain's handles, so nothing half-built remains.
            return {};
        }
        chain.m_elements.push_back(std::move(element));
    }
    return chain;
}

void ElementChain::insert(int index, GstElementPtr element) {
    if (element)
        m_elements.insert(m_elements.begin() + qBound(0, index, size()), std::move(element));
}

bool ElementChain::addTo(GstBin* bin, QString* error) const {
    // Every element is added before any link; after a failed link the elements stay in bin.
    for (const GstElementPtr& element : m_elements)
        gst_bin_add(bin, element.get());
    for (size_t i = 1; i < m_elements.size(); ++i) {
        GstElement* from = m_elements[i - 1].get();
        GstElement* to = m_elements[i].get();
        if (!gst_element_link(from, to)) {
            if (error)
                *error = QStringLiteral("cannot link %1 to %2")
                             .arg(QString::fromUtf8(GST_ELEMENT_NAME(from)),
                                  QString::fromUtf8(GST_ELEMENT_NAME(to)));
            return false;
        }
    }
    return true;
}

GstElementPtr ElementChain::intoBin(QString* error, const char* name) const {
    if (isEmpty()) {
        // An error already set, as by a failed make, is kept.
        if (error && error->isEmpty())
            *error = QStringLiteral("nothing to build");
        return {};
    }
    GstElementPtr bin = gstRef(gst_bin_new(name));
    if (!addTo(GST_BIN(bin.get()), error))
        return {};
    for (const auto& [element, padName] : {std::pair{first(), "sink"}, std::pair{last(), "src"}}) {
        GstPadPtr pad(gst_element_get_static_pad(element, padName));
        if (pad)
            gst_element_add_pad(bin.get(), gst_ghost_pad_new(padName, pad.get()));
    }
    return bin;
}
