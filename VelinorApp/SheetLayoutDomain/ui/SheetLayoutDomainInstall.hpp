#pragma once
// The layout window's driver integration, made for each window by the
// factory the application installs once at launch.
namespace app {

class SheetLayoutViewController;
class SheetLayoutVLNDomain;

// Sets SheetLayoutViewController::domainFactory.
void installSheetLayoutDomainFactory();
// The window's domain when it is this integration; none otherwise.
SheetLayoutVLNDomain* sheetLayoutVLNDomain(SheetLayoutViewController& controller);

}  // namespace app
