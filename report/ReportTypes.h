#pragma once
// The enumerations of a report template: band types, shape kinds, kinds of
// system information, text alignment and layout, and the build state of a
// report. Values keep the short lower-case prefixes the templates use
// (btDetail, dkRectangle, itPageNumber, taCenter, tlTop).

#include "pagemodel/MetaConversions.h"

#include <cstdint>

namespace relata {

// Where a band prints within its report or group:
//   btHeader, btColumnHeader  at the top of every page the container is on
//                             (and at the start of a group section);
//   btTitle                   once, when the container starts, under its headers;
//   btDetail                  once per record;
//   btColumnFooter            under the container's last band on every page
//                             it is on, and when it ends;
//   btFooter                  the report's: at the bottom of every page; a
//                             group's: once, when its section ends;
//   btSummary                 once, when the container ends.
enum TRLBandType : std::uint8_t { btHeader, btTitle, btColumnHeader, btDetail, btColumnFooter, btFooter, btSummary };

// The shapes a TRLDraw can draw on a page.
enum TRLDrawKind : std::uint8_t { dkRectangle };

// What a TRLSystemInfo shows.
enum TRLInfoType : std::uint8_t {
    itDate,       // the date of the build, in the regional short date format
    itPageNumber, // the number of the page being composed
    itLastPageNumber, // the number of the last page, known only when the build ends
};

// Horizontal alignment and vertical layout of a text control in its box.
inline constexpr TextAlignment taLeftJustify = TextAlignment::LeftJustify;
inline constexpr TextAlignment taRightJustify = TextAlignment::RightJustify;
inline constexpr TextAlignment taCenter = TextAlignment::Center;
inline constexpr TextAlignment taJustify = TextAlignment::Justify;
inline constexpr TextLayout tlTop = TextLayout::Top;
inline constexpr TextLayout tlCenter = TextLayout::Center;
inline constexpr TextLayout tlBottom = TextLayout::Bottom;
inline constexpr TextLayout tlJustify = TextLayout::Justify;

// The state of a report's pages.
enum TRLReportState : std::uint8_t { rsNotBuilt, rsBuilding, rsClosing, rsReady };

} // namespace relata
