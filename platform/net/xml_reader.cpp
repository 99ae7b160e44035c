/*
 * Turns untrusted XML text into a tree that callers can only read, and refuses doubtful input
 * before pugixml sees it. Parse checks the size, then for blank text, then scans the raw bytes,
 * and only then builds the tree; the first failure leaves its reason in the error string and no
 * tree. Lookups start at the document element and hand out light node handles into that tree. A
 * missing name gives an empty handle, which further lookups accept, so callers can test just the
 * final result.
 */
#include "platform/net/xml_reader.h"

#include <pugixml.hpp>

namespace net {

namespace {

// One pass over the raw text, outside comments and CDATA sections:
//  * "<!DOCTYPE" (or any other "<!" declaration): pugixml would skip a DTD without applying it,
//    but a document that carries one is not what we publish, so it is refused whole;
//  * an entity reference other than the five built-in ones or a numeric one: it expects a
//    declaration somewhere, so refuse rather than keep half-expanded text.
std::string FindRefusal(std::string_view s) {
    static constexpr std::string_view kKnown[] = {"lt", "gt", "amp", "quot", "apos"};
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Comments and CDATA must be matched before the plain "<!" test below, since both begin
        // with those characters and would otherwise be refused as declarations.
        if (c == '<' && s.substr(i, 4) == "<!--") {
            size_t end = s.find("-->", i + 4);
            if (end == std::string_view::npos) return "";  // pugixml reports it
            i = end + 3;
        } else if (c == '<' && s.substr(i, 9) == "<![CDATA[") {
            size_t end = s.find("]]>", i + 9);
            if (end == std::string_view::npos) return "";
            i = end + 3;
        } else if (c == '<' && s.substr(i, 2) == "<!") {
            return "document type declarations are not accepted";
        } else if (c == '&') {
            size_t semi = s.find(';', i + 1);
            // The distance limit keeps a stray '&' from pairing with a far-off semicolon. For
            // "&amp;" the distance is 4 and the name has 3 characters; the longest name let
            // through has 31, which also bounds the error text.
            if (semi == std::string_view::npos || semi - i > 32) return "bare '&' in the document";
            std::string_view name = s.substr(i + 1, semi - i - 1);
            bool known = !name.empty() && name.front() == '#';
            for (auto k : kKnown) known = known || name == k;
            if (!known) return "unknown entity &" + std::string(name) + ";";
            i = semi + 1;
        } else {
            ++i;
        }
    }
    // An empty string means nothing was refused; Parse treats any other value as the error.
    return "";
}

pugi::xml_node Wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

}  // namespace

std::string_view XmlNode::Name() const { return node_ ? Wrap(node_).name() : ""; }

std::string_view XmlNode::Text() const {
    if (!node_) return "";
    return Wrap(node_).text().get();
}

XmlNode XmlNode::Child(std::string_view name) const {
    if (!node_) return {};
    for (pugi::xml_node c = Wrap(node_).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && name == c.name()) return XmlNode(c.internal_object());
    return {};
}

XmlNode XmlNode::Path(std::string_view path) const {
    XmlNode n = *this;
    while (n && !path.empty()) {
        size_t slash = path.find('/');
        n = n.Child(path.substr(0, slash));
        // For "A/B" the first pass looks up "A" and leaves "B"; the second finds no slash, looks
        // up "B" and empties the path, ending the loop. An empty path returns the starting node.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return n;
}

std::vector<XmlNode> XmlNode::Children(std::string_view name) const {
    std::vector<XmlNode> out;
    if (!node_) return out;
    for (pugi::xml_node c = Wrap(node_).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && name == c.name()) out.push_back(XmlNode(c.internal_object()));
    return out;
}

// Defaulted here, not in the header, because destroying the unique_ptr needs the complete
// pugi::xml_document type.
XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text, size_t maxBytes) {
    XmlDocument d;
    if (text.size() > maxBytes) {
        d.error_ = "document of " + std::to_string(text.size()) + " bytes is over the limit of " +
                   std::to_string(maxBytes);
        return d;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        d.error_ = "empty document";
        return d;
    }
    if (std::string why = FindRefusal(text); !why.empty()) {
        d.error_ = why;
        return d;
    }
    // The tree lives on the heap, so moving the XmlDocument leaves existing node handles valid.
    d.doc_ = std::make_unique<pugi::xml_document>();
    // No parse_doctype, no parse_pi: only elements, text and the built-in escapes.
    unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;
    // load_buffer copies the input, so `text` need not outlive this call.
    pugi::xml_parse_result r = d.doc_->load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!r) {
        d.error_ = "bad XML at byte " + std::to_string(r.offset) + ": " + r.description();
        d.doc_.reset();
        return d;
    }
    if (!d.doc_->document_element()) {
        d.error_ = "no root element";
        d.doc_.reset();
        return d;
    }
    d.ok_ = true;
    return d;
}

XmlNode XmlDocument::Root() const {
    if (!ok_) return {};
    return XmlNode(doc_->document_element().internal_object());
}

XmlNode XmlDocument::Path(std::string_view path) const {
    XmlNode root = Root();
    size_t slash = path.find('/');
    // The first segment must name the root itself: "MoreGames/Android" compares "MoreGames" with
    // the root, then looks up "Android" below it.
    if (!root || root.Name() != path.substr(0, slash)) return {};
    return slash == std::string_view::npos ? root : root.Path(path.substr(slash + 1));
}

}  // namespace net
