/*
 * Reads SQLite result cells into JSON, for display and as row keys, and binds row keys back to
 * statement parameters. renderKey tries a direct text form for each cell and falls back to a
 * tagged hex or digit object for values plain JSON would alter; bindRowKey reverses both forms.
 * The two directions depend on each other: a tag or number form changed in the writers must change
 * in the binder too, or stored keys stop finding their rows. Names take the same hex tag through
 * textJson and textFromJson.
 */
#include "sqlite_diff/cell_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "text/hex_digit.h"

namespace zt::sqlite {

namespace {

constexpr std::int64_t kLargestExactInteger = 9007199254740991;  // 2^53 - 1: exact in a JSON double
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string hexOf(const unsigned char* bytes, std::size_t size) {
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t index = 0; index < size; ++index) {
    hex.push_back(kHexDigits[bytes[index] >> 4]);
    hex.push_back(kHexDigits[bytes[index] & 0x0F]);
  }
  return hex;
}

// Refuses an odd length or a character that is no hex digit; on false, bytes may hold the part
// already decoded. An empty string succeeds with no bytes, which is how a zero-length blob comes
// back.
bool bytesOfHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (std::size_t index = 0; index < hex.size(); index += 2) {
    int high = text::hexDigitValue(hex[index]);
    int low = text::hexDigitValue(hex[index + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

std::string printedReal(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

// The lead byte gives the sequence length, the first payload bits and the smallest code point that
// length may hold.
bool isValidUtf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    unsigned int minimum = 0;
    unsigned int codePoint = 0;
    if (lead < 0x80) {
      ++index;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (index + length > text.size()) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const auto continuation = static_cast<unsigned char>(text[index + next]);
      if ((continuation & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode's end are refused: E0 80 AF decodes to
    // 0x2F, below the 0x800 minimum for three bytes.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    index += length;
  }
  return true;
}

// One key cell in a form that binds back to the identical value.
Json keyCellJson(const SqliteStatement& statement, int column) {
  switch (statement.columnType(column)) {
    case SQLITE_INTEGER: {
      std::int64_t value = statement.columnInt64(column);
      // 9007199254740992 already takes the tagged form, because a double cannot tell it from
      // 9007199254740993.
      if (value >= -kLargestExactInteger && value <= kLargestExactInteger) return value;
      return Json{{"integer", std::to_string(value)}};
    }
    case SQLITE_FLOAT: {
      double value = statement.columnDouble(column);
      if (std::isfinite(value)) return value;  // written with round-trip precision
      return Json{{"real", std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf")}};
    }
    case SQLITE_TEXT: {
      std::string text = statement.columnText(column);
      if (isValidUtf8(text)) return text;
      return Json{{"text", hexOf(reinterpret_cast<const unsigned char*>(text.data()), text.size())}};
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column));
      // SQLite returns a null pointer for a zero-length blob; it becomes an empty hex string under
      // the tag, so it stays distinct from NULL.
      return Json{{"blob", bytes ? hexOf(bytes, size) : std::string()}};
    }
    default: return nullptr;
  }
}

// Appends the compact JSON of a key cell that JSON holds exactly (an integer within
// 2^53, a finite real, UTF-8 text or NULL); false, with nothing appended, otherwise.
bool appendPlainKeyCell(std::string& text, const SqliteStatement& statement, int column) {
  switch (statement.columnType(column)) {
    case SQLITE_NULL: text += "null"; return true;
    case SQLITE_INTEGER: {
      const std::int64_t value = statement.columnInt64(column);
      if (value < -kLargestExactInteger || value > kLargestExactInteger) return false;
      text += std::to_string(value);
      return true;
    }
    case SQLITE_FLOAT: {
      const double value = statement.columnDouble(column);
      if (!std::isfinite(value)) return false;
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest exact form
      const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
      text += digits;
      // Keep it a real when read back: 1.0, not the integer 1.
      if (digits.find_first_of(".eE") == std::string_view::npos) text += ".0";
      return true;
    }
    case SQLITE_TEXT: {
      // The text is fetched before its byte count, so the count belongs to the UTF-8 form. The
      // explicit length keeps embedded zero bytes.
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      const std::string_view value(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
      if (!isValidUtf8(value)) return false;
      text.push_back('"');
      for (char character : value) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
          text.push_back('\\');
          text.push_back(character);
        } else if (byte < 0x20) {
          text += "\\u00";
          text.push_back("0123456789abcdef"[byte >> 4]);
          text.push_back("0123456789abcdef"[byte & 0x0F]);
        } else {
          text.push_back(character);
        }
      }
      text.push_back('"');
      return true;
    }
    default: return false;
  }
}

// Undoes one tagged object of keyCellJson. A cell with several members, a payload that is not a
// string, an unknown tag or bad hex binds nothing.
void bindTaggedCell(SqliteStatement& statement, int parameter, const Json& cell) {
  if (cell.size() != 1) return;
  // Key and value are taken from a named iterator: items() yields proxies that must
  // outlive every reference into them.
  const auto first = cell.begin();
  const std::string& tag = first.key();
  const Json& payload = first.value();
  if (!payload.is_string()) return;
  const std::string text = payload.get<std::string>();
  std::string bytes;
  if (tag == "blob" && bytesOfHex(text, bytes)) {
    statement.bindBlob(parameter, bytes.data(), bytes.size());
  } else if (tag == "text" && bytesOfHex(text, bytes)) {
    // The decoded bytes are bound as text, not as a blob: SQLite never finds a text value equal to
    // a blob of the same bytes.
    statement.bindText(parameter, bytes);
  } else if (tag == "integer") {
    statement.bindInt64(parameter, std::strtoll(text.c_str(), nullptr, 10));
  } else if (tag == "real") {
    statement.bindDouble(parameter, text == "inf" ? HUGE_VAL : text == "-inf" ? -HUGE_VAL : std::nan(""));
  }
}

}  // namespace

Json cellJson(const SqliteStatement& statement, int column) {
  switch (statement.columnType(column)) {
    case SQLITE_INTEGER: {
      std::int64_t value = statement.columnInt64(column);
      if (value >= -kLargestExactInteger && value <= kLargestExactInteger) return value;
      return std::to_string(value);
    }
    case SQLITE_FLOAT: {
      double value = statement.columnDouble(column);
      if (std::isfinite(value)) return value;
      return printedReal(value);
    }
    case SQLITE_TEXT: return statement.columnText(column);
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column));
      std::string summary = "[BLOB " + std::to_string(size) + " bytes";
      if (size > 0 && bytes) {
        // At most 16 bytes are shown: a 20-byte blob gives its size, 32 hex digits and "...".
        summary += ": " + hexOf(bytes, std::min<std::size_t>(size, 16));
        if (size > 16) summary += "...";
      }
      return summary + "]";
    }
    default: return nullptr;
  }
}

std::string renderKey(const SqliteStatement& statement, int firstColumn, int keyCount) {
  // Written by hand for the usual cells: this runs for every row of a keyed table
  // without rowid, where building a JSON value per cell would cost more than the read.
  std::string text = "[";
  for (int index = 0; index < keyCount; ++index) {
    if (index > 0) text.push_back(',');
    // The fallback may append because a false result has added nothing to text. Its hex tags are
    // plain ASCII, so dump does not meet the invalid UTF-8 it would throw on. A blob of the byte
    // 01 after the integer 7 gives [7,{"blob":"01"}].
    if (!appendPlainKeyCell(text, statement, firstColumn + index)) text += keyCellJson(statement, firstColumn + index).dump();
  }
  text.push_back(']');
  return text;
}

bool bindRowKey(SqliteStatement& statement, const std::string& keyText) {
  // With exceptions off, text that is not JSON gives a discarded value, which fails the array
  // test.
  Json key = Json::parse(keyText, nullptr, false);
  if (!key.is_array()) return false;
  int parameter = 1;
  for (const Json& cell : key) {
    if (cell.is_null()) {
      statement.bindNull(parameter);
    } else if (cell.is_string()) {
      statement.bindText(parameter, cell.get_ref<const std::string&>());
    } else if (cell.is_number_integer()) {
      statement.bindInt64(parameter, cell.get<std::int64_t>());
    } else if (cell.is_number_float()) {
      // The ".0" that appendPlainKeyCell adds brings a whole real such as 1.0 here rather than to
      // the integer branch.
      statement.bindDouble(parameter, cell.get<double>());
    } else if (cell.is_object()) {
      bindTaggedCell(statement, parameter, cell);
    }
    // Counted for each cell, bound or not, so later cells keep their positions.
    ++parameter;
  }
  return true;
}

Json textJson(const std::string& text) {
  // Repair changes a string just when it holds invalid UTF-8, so equality is the validity test.
  if (repairUtf8(text) == text) return text;
  return Json{{"text", hexOf(reinterpret_cast<const unsigned char*>(text.data()), text.size())}};
}

std::optional<std::string> textFromJson(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  auto text = value.find("text");
  std::string bytes;
  // {"text":"FF"} gives the single byte FF; an odd length or a character that is no hex digit
  // gives nothing.
  if (text == value.end() || !text->is_string() || !bytesOfHex(text->get<std::string>(), bytes)) return std::nullopt;
  return bytes;
}

}  // namespace zt::sqlite
