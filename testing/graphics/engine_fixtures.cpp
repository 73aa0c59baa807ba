#include "engine_fixtures.h"

#include <cstring>

#include "graphics_device.h"
#include "quiv/ddi/driver_host.h"
#include "quiv/ddi/engine_objects.h"

namespace quiv::testing {

namespace {

ddi::EnginePalette PaletteOf(const PaletteSpec &wanted) {
  ddi::EnginePalette palette;
  palette.mode = wanted.mode;
  palette.colours = wanted.colours;
  std::memcpy(palette.masks, wanted.masks, sizeof palette.masks);
  return palette;
}

std::shared_ptr<BRUSHOBJ> MakeBrush(GraphicsDevice &device, const ddi::BrushSource &source) {
  auto brush = std::make_shared<ddi::EngineBrush>();
  ddi::Pdev *pdev = device.EngineDevice();
  brush->Set(source, pdev->Palette());
  brush->pdev = pdev;
  brush->target = pdev->Surface();
  return std::shared_ptr<BRUSHOBJ>(brush, &brush->bo);
}

}  // namespace

std::shared_ptr<CLIPOBJ> MakeClip(const std::vector<RECT> &rects, const RECT &device) {
  auto clip = std::make_shared<ddi::EngineClip>();
  clip->Set(rects, device);
  return std::shared_ptr<CLIPOBJ>(clip, &clip->co);
}

PathBuilder &PathBuilder::MoveTo(FIX x, FIX y) {
  steps_.push_back({Step::kMove, {{x, y}}});
  return *this;
}

PathBuilder &PathBuilder::LineTo(FIX x, FIX y) {
  steps_.push_back({Step::kLine, {{x, y}}});
  return *this;
}

PathBuilder &PathBuilder::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  steps_.push_back({Step::kBezier, {c1, c2, end}});
  return *this;
}

PathBuilder &PathBuilder::CloseFigure() {
  steps_.push_back({Step::kClose, {}});
  return *this;
}

std::shared_ptr<PATHOBJ> PathBuilder::Build() const {
  auto path = std::make_shared<ddi::EnginePath>();
  auto point = [](POINTFIX p) { return POINT{p.x, p.y}; };
  for (const Step &s : steps_) {
    switch (s.kind) {
      case Step::kMove:
        path->path.MoveTo(point(s.p[0]));
        break;
      case Step::kLine:
        path->path.LineTo(point(s.p[0]));
        break;
      case Step::kBezier:
        path->path.BezierTo(point(s.p[0]), point(s.p[1]), point(s.p[2]));
        break;
      case Step::kClose:
        path->path.CloseFigure();
        break;
    }
  }
  path->Finish();
  return std::shared_ptr<PATHOBJ>(path, &path->po);
}

std::shared_ptr<XLATEOBJ> MakeXlate(const PaletteSpec &source, const PaletteSpec &destination) {
  std::shared_ptr<ddi::EngineXlate> xlate = ddi::EngineXlate::Between(PaletteOf(source), PaletteOf(destination));
  return std::shared_ptr<XLATEOBJ>(xlate, &xlate->xo);
}

std::shared_ptr<SURFOBJ> MakeBitmap(SIZEL size, ULONG format, bool topDown) {
  HBITMAP bitmap = EngCreateBitmap(size, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
  SURFOBJ *so = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
  if (!so) return nullptr;
  std::memset(so->pvBits, 0, so->cjBits);
  return std::shared_ptr<SURFOBJ>(so, [bitmap](SURFOBJ *locked) {
    EngUnlockSurface(locked);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  });
}

std::shared_ptr<BRUSHOBJ> MakeSolidBrush(GraphicsDevice &device, COLORREF colour) {
  ddi::BrushSource source;
  source.kind = ddi::BrushSource::kSolid;
  source.colour = colour;
  return MakeBrush(device, source);
}

std::shared_ptr<BRUSHOBJ> MakeHatchBrush(GraphicsDevice &device, ULONG hatch, COLORREF colour, COLORREF background) {
  ddi::BrushSource source;
  source.kind = ddi::BrushSource::kHatch;
  source.hatch = hatch;
  source.colour = colour;
  source.background = background;
  return MakeBrush(device, source);
}

std::shared_ptr<BRUSHOBJ> MakePatternBrush(GraphicsDevice &device, int width, int height, const std::vector<COLORREF> &tile) {
  ddi::BrushSource source;
  source.kind = ddi::BrushSource::kPattern;
  source.width = width;
  source.height = height;
  source.tile = tile;
  return MakeBrush(device, source);
}

}  // namespace quiv::testing
