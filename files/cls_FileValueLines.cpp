// Value lines of the file object: a type line, then the value's lines, enciphered line by
// line under a password with a key that rolls before every value.
//
// Choices of this implementation:
// - An error value is written as its code, which the reader takes as a 32-bit number.
// - Null and data objects fail after their type line with error 94 and 13.
// - The end of the file where a line of a value must follow always reaches the caller, also
//   inside an array, so a cut file is never taken as read. Other failures inside an array
//   leave that element empty and reading goes on. An upper bound that is no number gives
//   an empty array. Bounds announcing more elements than the rest of the file can hold are
//   a cut file too; values nested deeper than 130 levels fail with error 28.
#include <string>

#include "corelib/ClassFactory.h"
#include "corelib/Storable.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"
#include "corelib/int_Data.h"
#include "files/FileChannel.h"
#include "files/cls_File.h"
#include "platform/runtime/Locale.h"

namespace vix {

namespace {

// A whole number as the runtime's print writes it: a blank or the sign, the digits, a blank.
Text printedNumber(int64_t pValue) {
  Text out = pValue < 0 ? Text() : Text(u" ");
  out += formatInteger(pValue);
  out += u' ';
  return out;
}

bool isTextType(uint16_t pType) {
  return pType == vtString || pType == vtVariant || pType == vtByte;
}

// The plain text of a scalar value's line, before modulation or encipherment.
Text plainValueText(const Variant& pValue) {
  switch (pValue.varType()) {
    case vtEmpty:
      return Text();
    case vtNull:
      raise(err::kInvalidNull);
    case vtInteger:
    case vtLong:
    case vtByte:
      return formatInteger(pValue.toLong());
    case vtSingle:
      return formatSingle(pValue.toSingle());
    case vtDouble:
      return formatDouble(pValue.toDouble());
    case vtCurrency:
      return formatCurrency(pValue.toCurrency());
    case vtDecimal:
      return formatDecimal(pValue.toDecimal());
    case vtDate:
      return formatDate(pValue.toDate().serial);
    case vtString:
      return pValue.text();
    case vtBoolean:
      return pValue.toBool() ? Text(u"True") : Text(u"False");
    default:
      raise(err::kTypeMismatch);
  }
}

}  // namespace

void cls_File::hMorphPassword() {
  if (password_.empty() || !morphing_) return;
  // The raw cipher of the key under itself: enciphering and demodulating the modulated
  // form gives the same bytes.
  password_ = STRING().CODE().CRYPT(password_, password_, true);
}

void cls_File::hStoreValueLine(const Text& pPlain) {
  STORELINE(password_.empty() ? pPlain : STRING().CODE().CRYPT(pPlain, password_, false));
}

Text cls_File::hReadValueLine() {
  Text line;
  READLINE(line);
  return password_.empty() ? line : STRING().CODE().DECRYPT(line, password_, false);
}

void cls_File::STORE(VarArray& rDATA) {
  for (int32_t i = rDATA.lbound(); i <= rDATA.ubound(); ++i) hStoreValue(rDATA.at(i));
}

void cls_File::hStoreValue(const Variant& pValue) {
  const uint16_t type = pValue.varType();
  STORELINE(printedNumber(type));
  hMorphPassword();
  const bool plain = password_.empty();
  if (pValue.isArray()) {
    const VarArray& items = pValue.array();
    const int32_t lower = items.lbound(1);
    const int32_t upper = items.ubound(1);
    if (plain) {
      STORELINE(printedNumber(lower));
      STORELINE(printedNumber(upper));
    } else {
      hStoreValueLine(formatInteger(lower));
      hStoreValueLine(formatInteger(upper));
    }
    for (int32_t i = lower; i <= upper; ++i) hStoreValue(items.at(i));
    return;
  }
  if (type == vtObject) {
    const ObjectRef& object = pValue.object();
    if (!object) {
      hStoreValueLine(u"Nothing");
      return;
    }
    DBCConnector* dbc = nullptr;
    Text server;
    try {
      dbc = &hDBC(object);
      server = dbc->SERVER();
    } catch (const VixError&) {
      dbc = nullptr;  // not an object of the older protocol
    }
    if (dbc) {
      hStoreValueLine(server);
      dbc->STORE(io_);
    } else {
      int_Data& data = hData(object);
      hStoreValueLine(data.ACTIVEX());
      data.STORE(io_);
    }
    return;
  }
  if (type == vtError) {
    // The runtime's text of an error value is "Error " and the code; the code alone is stored.
    const Text text = pValue.toText();
    hStoreValueLine(text.substr(text.find(u' ') + 1));
    return;
  }
  const Text text = plainValueText(pValue);
  if (plain && isTextType(type)) {
    STORELINE(STRING().CODE().MODULATE(text));
  } else {
    hStoreValueLine(text);
  }
}

void cls_File::READ(VarArray& rDATA) {
  for (int32_t i = rDATA.lbound(); i <= rDATA.ubound(); ++i) {
    // A type this format does not know leaves the caller's element as it was.
    Variant value = rDATA.at(i);
    hReadValue(value);
    rDATA.set(i, value);
  }
}

Variant cls_File::READFNC() {
  VarArray one = VarArray::vector(0, 0);
  READ(one);
  return one.at(0);
}

void cls_File::hReadValue(Variant& pcTarget) {
  const Nesting nesting(readDepth_);
  Text typeLine;
  READLINE(typeLine);
  const int32_t type = Variant(typeLine).toLong();
  hMorphPassword();
  const bool plain = password_.empty();
  Text line = hReadValueLine();
  if (type >= vtArray) {
    hReadArray(pcTarget, line);
    return;
  }
  switch (type) {
    case vtEmpty:
      pcTarget = Variant();
      break;
    case vtNull:
      pcTarget = Variant::null();
      break;
    case vtInteger:
      pcTarget = Variant(Variant(line).toInteger());
      break;
    case vtLong:
    case vtError:
      pcTarget = Variant(Variant(line).toLong());
      break;
    case vtSingle:
      pcTarget = Variant(Variant(line).toSingle());
      break;
    case vtDouble:
      pcTarget = Variant(Variant(line).toDouble());
      break;
    case vtCurrency:
      pcTarget = Variant(Variant(line).toCurrency());
      break;
    case vtDate:
      pcTarget = Variant(Variant(line).toDate());
      break;
    case vtDecimal:
      pcTarget = Variant(Variant(line).toDecimal());
      break;
    case vtBoolean:
      pcTarget = Variant(Variant(line).toBool());
      break;
    case vtString:
    case vtVariant:
      pcTarget = Variant(plain ? STRING().CODE().DEMODULATE(line) : line);
      break;
    case vtDataObject:
      pcTarget = Variant(line);
      break;
    case vtByte:
      pcTarget = Variant(Variant(plain ? STRING().CODE().DEMODULATE(line) : line).toByte());
      break;
    case vtObject:
      hReadObject(pcTarget, line);
      break;
    default:
      break;  // a type this format does not know: the line is skipped
  }
}

void cls_File::hReadArray(Variant& pcTarget, const Text& pLowerLine) {
  const int32_t lower = Variant(pLowerLine).toLong();
  int32_t upper = lower - 1;
  try {
    upper = Variant(hReadValueLine()).toLong();
  } catch (const EndReached&) {
    throw;
  } catch (const VixError&) {
    upper = lower - 1;
  }
  const int64_t count = upper < lower ? 0 : int64_t(upper) - lower + 1;
  // Every element takes two lines of at least one byte each.
  const int64_t rest = channel_->size() - channel_->offset();
  if (count > 0 && count > rest / 2) hRaisePastEnd();
  VarArray items = VarArray::vector(lower, count == 0 ? lower - 1 : upper);
  for (int32_t i = lower; count > 0 && i <= upper; ++i) {
    try {
      hReadValue(items.at(i));
    } catch (const EndReached&) {
      throw;
    } catch (const VixError&) {
      items.at(i) = Variant();
    }
    if (i == INT32_MAX) break;
  }
  pcTarget = Variant(std::move(items));
}

void cls_File::hReadObject(Variant& pcTarget, const Text& pClassIdentifier) {
  if (pClassIdentifier == u"Nothing") {
    pcTarget = Variant::nothing();
    return;
  }
  const ObjectRef object = ClassFactory::instance().create(pClassIdentifier);
  pcTarget = Variant(object);
  try {
    hDBC(object).READ(io_);
  } catch (const EndReached&) {
    throw;
  } catch (const VixError&) {
    hData(object).READ(io_);
  }
}

}  // namespace vix
