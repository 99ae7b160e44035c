#pragma once
// A small read-only XML reader (pugixml underneath) for documents from servers we do not control.
//
// Refused outright: a document-type declaration (so no entity can be declared, expanded or
// fetched from elsewhere), references to entities other than the five built-in ones and numeric
// character references, more than `maxBytes` of input, and anything pugixml cannot parse. Nothing
// is ever fetched. No engine dependency (the fuzz target builds it alone); any thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace net {

// A view of one element; valid only while its XmlDocument lives. A missing element is an empty
// node: Child() of it is empty too and Text() is "", so lookups down a path never crash.
class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }
    std::string_view Name() const;
    // The element's text content (its first text or CDATA child), "" when none.
    std::string_view Text() const;
    XmlNode Child(std::string_view name) const;
    // Descends "A/B/C" by first children of those names.
    XmlNode Path(std::string_view path) const;
    std::vector<XmlNode> Children(std::string_view name) const;

private:
    friend class XmlDocument;
    explicit XmlNode(pugi::xml_node_struct* n) : node_(n) {}
    pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
public:
    static constexpr size_t kDefaultMaxBytes = 256 * 1024;
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    // Parses `text`; on refusal ok() is false and error() says why ("document type declarations
    // are not accepted", "unknown entity &xxe;", "bad XML at byte 42: ...").
    static XmlDocument Parse(std::string_view text, size_t maxBytes = kDefaultMaxBytes);
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    XmlNode Root() const;                        // the document element (empty when !ok)
    XmlNode Path(std::string_view path) const;   // from the document element's name: "MoreGames/Android"

private:
    std::unique_ptr<pugi::xml_document> doc_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace net
