#pragma once
// What a report and a group have in common: bands and groups in template
// order. The headers, title, footers and summary frame the container; its
// detail bands and groups make its body, run once per record (a group in the
// body runs a whole section of records each time).

#include "report/ReportTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace relata {

class TRLBand;
class TRLGroup;

class TRLBandContainer {
public:
    explicit TRLBandContainer(std::string name);
    virtual ~TRLBandContainer();
    TRLBandContainer(const TRLBandContainer&) = delete;
    TRLBandContainer& operator=(const TRLBandContainer&) = delete;

    TRLBand& AddBand(std::string name, TRLBandType bandType);
    TRLGroup& AddGroup(std::string name);

    // One child: a band or a group.
    struct Child {
        const TRLBand* band = nullptr;
        const TRLGroup* group = nullptr;
    };
    // The visible bands of one type, in template order.
    std::vector<const TRLBand*> BandsOfType(TRLBandType bandType) const;
    // The detail bands and visible groups, in template order.
    std::vector<Child> Body() const;

    std::string Name;

private:
    std::vector<std::unique_ptr<TRLBand>> bands_;
    std::vector<std::unique_ptr<TRLGroup>> groups_;
    std::vector<Child> children_;
};

} // namespace relata
