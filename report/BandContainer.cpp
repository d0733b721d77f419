/*
 * Stores a container's bands and groups and hands out the visible ones by role. bands_ and groups_
 * own the objects, while children_ points into both and alone records their common order.
 */
#include "report/BandContainer.h"

#include "report/Band.h"
#include "report/Group.h"

namespace relata {

TRLBandContainer::TRLBandContainer(std::string name) : Name(std::move(name)) {}

TRLBandContainer::~TRLBandContainer() = default;

TRLBand& TRLBandContainer::AddBand(std::string name, TRLBandType bandType)
{
    bands_.push_back(std::make_unique<TRLBand>(std::move(name), bandType));
    // The raw pointer stays valid when bands_ grows, because only the unique_ptr moves, not the
    // band.
    children_.push_back({bands_.back().get(), nullptr});
    return *bands_.back();
}

TRLGroup& TRLBandContainer::AddGroup(std::string name)
{
    groups_.push_back(std::make_unique<TRLGroup>(std::move(name)));
    children_.push_back({nullptr, groups_.back().get()});
    return *groups_.back();
}

std::vector<const TRLBand*> TRLBandContainer::BandsOfType(TRLBandType bandType) const
{
    std::vector<const TRLBand*> bands;
    for (const Child& child : children_) {
        if (child.band && child.band->Visible && child.band->BandType == bandType)
            bands.push_back(child.band);
    }
    return bands;
}

std::vector<TRLBandContainer::Child> TRLBandContainer::Body() const
{
    std::vector<Child> body;
    for (const Child& child : children_) {
        // A hidden group is dropped here, so it neither runs a section nor counts as a group in
        // the body.
        if ((child.band && child.band->Visible && child.band->BandType == btDetail)
            || (child.group && child.group->Visible))
            body.push_back(child);
    }
    return body;
}

} // namespace relata
