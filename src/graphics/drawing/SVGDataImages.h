#pragma once

#include <cstdint>
#include <string>

namespace Tovik::Graphics {

// The most pixels the images embedded in one SVG document (data: URLs) may declare together.
// The renderer decodes them outside every cap of ours, and a few compressed bytes can declare
// an image of gigabytes.
inline constexpr std::uint64_t kMaxEmbeddedImagePixels = std::uint64_t{4096} * 4096;

// Bounds the images a document embeds as data: URLs before the renderer sees it: a base64 PNG
// or JPEG whose header declares a size within what is left of kMaxEmbeddedImagePixels stays;
// every other data: URL (another format, an unreadable header, past the budget, not base64)
// becomes an empty one, which the renderer draws as nothing. Character references of plain
// characters are decoded first, so that a URL written with them is found. Returns how many were
// emptied.
int BoundEmbeddedImages(std::string& document);

// Whether a document declares entities of its own (an internal DTD subset with "<!ENTITY").
// The XML parser expands them after BoundEmbeddedImages has read the text, so a few of them could
// spell a data: URL that no filter of the text ever sees; such documents are refused whole, not
// expanded here. Documents without declarations lose nothing: the parser loads no external ones.
bool DeclaresEntities(const std::string& document);

// Whether the parser reads the document's bytes as the filters above read them: uncompressed
// text in UTF-8 or an encoding that keeps ASCII as it is (US-ASCII, ISO-8859-1). The renderer
// inflates compressed data itself and decodes other encodings (UTF-16, UTF-7, EBCDIC...) after
// the filters have read the raw bytes, so either would hide a data: URL or a declaration from
// them; such documents are refused whole.
bool IsPlainText(const std::string& document);

} // namespace Tovik::Graphics
