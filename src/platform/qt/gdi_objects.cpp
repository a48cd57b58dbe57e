// The drawing objects and device contexts as handles: the tables that tell a
// live handle from a stale one, the stock objects, device contexts and the
// objects selected into them, deletion (deferred while selected) and what an
// object says of itself.
#include "platform/qt/gdi_objects.h"

#include <cstring>
#include <unordered_set>

#include "platform/qt/platform_qt.h"

namespace {

// Handles are checked before use: a stale or foreign one does nothing.
std::unordered_set<const GdiObject*>& Objects() {
  // Allocated once and never destroyed, so handles can still be checked while other static objects
  // are torn down at exit.
  static auto* set = new std::unordered_set<const GdiObject*>;
  return *set;
}
std::unordered_set<const DeviceContext*>& Contexts() {
  static auto* set = new std::unordered_set<const DeviceContext*>;
  return *set;
}

// The caller makes sure that no device context still holds the object. The handle leaves the table
// before the memory goes, so a later check of it fails.
void FreeObject(GdiObject* object) {
  Objects().erase(object);
  // The pixels are handed on before the delete, for reuse by the next bitmap of that size.
  if (object->kind == GdiObject::Kind::Bitmap && !object->stock)
    KeepBitmapMemory(std::move(object->image));
  delete object;
}

// Shared by all device contexts; the stock flag keeps both DeleteObject and LetGo from freeing
// them.
struct StockObjects {
  GdiObject* whiteBrush;
  GdiObject* ltgrayBrush;
  GdiObject* grayBrush;
  GdiObject* dkgrayBrush;
  GdiObject* blackBrush;
  GdiObject* nullBrush;
  GdiObject* whitePen;
  GdiObject* blackPen;
  GdiObject* nullPen;
  GdiObject* systemFont;
  GdiObject* defaultBitmap;  // the 1 x 1 bitmap a new memory DC holds
};

// Goes through NewObject, so a stock handle passes the same live check as a created one. A stock
// pen keeps the default width of 1.
GdiObject* MakeStock(GdiObject::Kind kind, COLORREF color, bool invisible = false) {
  GdiObject* object = NewObject(kind);
  object->stock = true;
  object->color = color;
  object->invisible = invisible;
  return object;
}

// Built at the first call, then the same pointers for the rest of the run, so stock handles can be
// compared and kept.
const StockObjects& Stock() {
  static const StockObjects* stock = [] {
    auto* s = new StockObjects;
    s->whiteBrush = MakeStock(GdiObject::Kind::Brush, 0x00FFFFFF);
    s->ltgrayBrush = MakeStock(GdiObject::Kind::Brush, 0x00C0C0C0);
    s->grayBrush = MakeStock(GdiObject::Kind::Brush, 0x00808080);
    s->dkgrayBrush = MakeStock(GdiObject::Kind::Brush, 0x00404040);
    s->blackBrush = MakeStock(GdiObject::Kind::Brush, 0x00000000);
    // The colour does not matter here: drawing tests the invisible flag first.
    s->nullBrush = MakeStock(GdiObject::Kind::Brush, 0, true);
    s->whitePen = MakeStock(GdiObject::Kind::Pen, 0x00FFFFFF);
    s->blackPen = MakeStock(GdiObject::Kind::Pen, 0x00000000);
    s->nullPen = MakeStock(GdiObject::Kind::Pen, 0, true);
    s->systemFont = MakeStock(GdiObject::Kind::Font, 0);
    s->systemFont->systemFont = true;
    s->defaultBitmap = MakeStock(GdiObject::Kind::Bitmap, 0);
    s->defaultBitmap->image = QImage(1, 1, QImage::Format_RGB32);
    s->defaultBitmap->image.fill(Qt::black);
    return s;
  }();
  return *stock;
}

void Hold(GdiObject* object) {
  if (object) ++object->selections;
}

// The counterpart of Hold. The last device context to let go of an object marked deleted frees it,
// so the pointer must not be used after this call.
void LetGo(GdiObject* object) {
  if (!object) return;
  if (object->selections > 0) --object->selections;
  if (object->deletePending && object->selections == 0 && !object->stock) FreeObject(object);
}

DeviceContext* NewContext(DeviceContext::Kind kind, HWND window) {
  const StockObjects& stock = Stock();
  auto* dc = new DeviceContext;
  dc->kind = kind;
  dc->window = window;
  dc->pen = stock.blackPen;
  dc->brush = stock.whiteBrush;
  dc->font = stock.systemFont;
  // A window DC has no bitmap of its own and leaves the slot null, which Hold and LetGo accept.
  dc->bitmap = kind == DeviceContext::Kind::Memory ? stock.defaultBitmap : nullptr;
  Hold(dc->pen);
  Hold(dc->brush);
  Hold(dc->font);
  Hold(dc->bitmap);
  Contexts().insert(dc);
  return dc;
}

// Each of the four slots gives back the hold taken in NewContext or SelectObject; a pen deleted
// while selected here is freed now, if no other context holds it.
void FreeContext(DeviceContext* dc) {
  Contexts().erase(dc);
  LetGo(dc->pen);
  LetGo(dc->brush);
  LetGo(dc->font);
  LetGo(dc->bitmap);
  delete dc;
}

}  // namespace

// ---- Internal ---------------------------------------------------------------------

GdiObject* NewObject(GdiObject::Kind kind) {
  auto* object = new GdiObject;
  object->kind = kind;
  Objects().insert(object);
  return object;
}

// Looks up the address without reading through it, so a handle whose object is already freed can
// be asked about.
bool IsLiveDC(HDC dc) { return dc && Contexts().count(dc); }
bool IsLiveObject(HGDIOBJ object) { return object && Objects().count(object); }

// The stock system font never has its font field filled in, so its description is asked for anew
// at each call.
LOGFONTW LogFontOf(const GdiObject* font) {
  return !font || font->systemFont ? SystemLogFont() : font->font;
}

// ---- Device contexts -------------------------------------------------------------

HDC GetDC(HWND window) {
  EnsureApplication();
  return NewContext(DeviceContext::Kind::Window, window);
}

int ReleaseDC(HWND, HDC dc) {
  // A memory DC is refused here and stays live; DeleteDC takes either kind.
  if (!IsLiveDC(dc) || dc->kind != DeviceContext::Kind::Window) return 0;
  FreeContext(dc);
  return 1;
}

// The DC passed in is not looked at: the new one starts with the 1 x 1 stock bitmap whatever it
// was.
HDC CreateCompatibleDC(HDC) {
  EnsureApplication();
  return NewContext(DeviceContext::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) {
  if (!IsLiveDC(dc)) return FALSE;
  FreeContext(dc);
  return TRUE;
}

// ---- Objects ----------------------------------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // An object marked deleted is still in the table while some context holds it, but it can't be
  // selected again, not even into that same context.
  if (!IsLiveDC(dc) || !IsLiveObject(object) || object->deletePending) return nullptr;
  GdiObject** slot = nullptr;
  switch (object->kind) {
    case GdiObject::Kind::Pen:
      slot = &dc->pen;
      break;
    case GdiObject::Kind::Brush:
      slot = &dc->brush;
      break;
    case GdiObject::Kind::Font:
      slot = &dc->font;
      break;
    case GdiObject::Kind::Bitmap:
      // A bitmap goes into one memory DC at a time.
      if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
      // The stock bitmap is exempt, since every new memory DC starts out holding it. Selecting the
      // bitmap this DC already has passes too and ends at the early return below.
      if (object != dc->bitmap && !object->stock && object->selections > 0) return nullptr;
      slot = &dc->bitmap;
      break;
    case GdiObject::Kind::Icon:
      return nullptr;
  }
  GdiObject* previous = *slot;
  // Selecting what is already there leaves the count alone, so one slot never counts twice for an
  // object.
  if (previous == object) return previous;
  *slot = object;
  Hold(object);
  // The previous one may be freed now if it was deleted while selected; the
  // caller gets its handle back all the same, as from the device.
  const bool stillThere = previous && !(previous->deletePending && previous->selections == 1);
  // May delete the previous object, which is why its flags are read in the line above and not
  // after this call.
  LetGo(previous);
  // Example: a pen held by this DC alone and marked deleted has selections 1, so it was just freed
  // and null is returned; held by two DCs, it lives on and its handle is returned.
  return stillThere ? previous : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) return FALSE;
  if (object->stock) return TRUE;
  // The handle stays live until the last context lets go; deleting it a second time meanwhile just
  // sets the flag again and succeeds.
  if (object->selections > 0) {
    object->deletePending = true;
    return TRUE;
  }
  FreeObject(object);
  return TRUE;
}

// The handle comes without a hold on it, and the caller need not delete it.
HGDIOBJ GetStockObject(int which) {
  const StockObjects& s = Stock();
  switch (which) {
    case WHITE_BRUSH:
      return s.whiteBrush;
    case LTGRAY_BRUSH:
      return s.ltgrayBrush;
    case GRAY_BRUSH:
      return s.grayBrush;
    case DKGRAY_BRUSH:
      return s.dkgrayBrush;
    case BLACK_BRUSH:
      return s.blackBrush;
    case NULL_BRUSH:
      return s.nullBrush;
    case WHITE_PEN:
      return s.whitePen;
    case BLACK_PEN:
      return s.blackPen;
    case NULL_PEN:
      return s.nullPen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return s.systemFont;
    default:
      return nullptr;
  }
}

// With no buffer the answer is the size needed; with one too small it is 0 and nothing is written.
// Pens, brushes and icons give 0 either way.
int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (!IsLiveObject(object)) return 0;
  switch (object->kind) {
    case GdiObject::Kind::Font:
      if (!out) return sizeof(LOGFONTW);
      if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
      {
        const LOGFONTW font = LogFontOf(object);
        std::memcpy(out, &font, sizeof(LOGFONTW));
      }
      return sizeof(LOGFONTW);
    case GdiObject::Kind::Bitmap: {
      if (!out) return sizeof(BITMAP);
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = LogicalWidth(object->image);  // a surface's own pixels, at any factor
      bm.bmHeight = LogicalHeight(object->image);
      // Counted in device pixels at 4 bytes each: an image 200 device pixels wide at factor 2
      // reports a width of 100 and 800 bytes per row.
      bm.bmWidthBytes = object->image.width() * 4;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 32;
      bm.bmBits = nullptr;
      std::memcpy(out, &bm, sizeof bm);
      return sizeof(BITMAP);
    }
    default:
      return 0;
  }
}
