#include "automation/rules.h"

#include <algorithm>

#include "automation/rule_chain.h"
#include "base/json_tree.h"

namespace {

// A boundary that is always due: the next SecondTick evaluates and plans the windows.
constexpr std::int64_t kPlanNow = 0;

} // namespace

RULES::RULES() : RULES(SystemClock(), DeviceListAccess()) {}

RULES::RULES(CLOCK& clock, CTRL_ACCESS& devices) : clock_(clock), devices_(devices) {}

int RULES::GetCount() const
{
	std::lock_guard guard(lock_);
	return static_cast<int>(rules_.size());
}

RULE RULES::Get(int index) const
{
	std::lock_guard guard(lock_);
	return index >= 0 && index < GetCount() ? rules_[index] : RULE{};
}

void RULES::Set(int index, const RULE& rule)
{
	std::lock_guard guard(lock_);
	if(index >= 0 && index < GetCount())
		rules_[index] = rule;
	nextBoundary_ = kPlanNow;
}

void RULES::Insert(int index, const RULE& rule)
{
	std::lock_guard guard(lock_);
	index = std::clamp(index, 0, GetCount());
	rules_.insert(rules_.begin() + index, rule);
	nextBoundary_ = kPlanNow;
}

void RULES::Append(const RULE& rule)
{
	Insert(GetCount(), rule);
}

void RULES::Remove(int index)
{
	Remove(index, 1);
}

void RULES::Remove(int index, int count)
{
	std::lock_guard guard(lock_);
	if(index < 0 || count <= 0 || index >= GetCount())
		return;
	count = std::min(count, GetCount() - index);
	rules_.erase(rules_.begin() + index, rules_.begin() + index + count);
}

std::vector<RULE> RULES::GetAll() const
{
	std::lock_guard guard(lock_);
	return rules_;
}

int RULES::StoreEdit(int index, const RULE& rule)
{
	std::lock_guard guard(lock_);
	const int stored = StoreRuleEdit(rules_, index, rule);
	nextBoundary_ = kPlanNow;
	return stored;
}

void RULES::Evaluate(const LOCAL_TIME& now)
{
	std::lock_guard guard(lock_);
	std::int64_t nowMs = clock_.MonotonicMs();
	bool result = false;
	bool andPending = false, orPending = false, inChain = false, prevWith = false;
	// An unreadable condition stops its own chain and that chain's continuations only.
	bool missing = false;
	for(RULE& rule : rules_) {
		RULE_CONDITION& c = rule.Condition;
		RULE_ACTION& a = rule.Action;
		if(!prevWith) {
			if(!missing) {
				bool u = false;
				if(c.Type == RULE_COND_TIME)
					u = c.TestTime(now);
				else if(c.Type == RULE_COND_DEVICE)
					u = c.TestDevice(devices_, missing);
				// Strictly left to right: A or B and C is (A or B) and C.
				result = andPending ? result && u : orPending ? result || u : u;
			}
			switch(c.More) {
			case RULE_OR:
				inChain = orPending = true;
				andPending = false;
				break;
			case RULE_AND: inChain = andPending = true; break;
			case RULE_DO: andPending = orPending = inChain = false; break;
			default: break;
			}
		}
		if(inChain)
			continue;
		if(!missing) {
			bool active = false;
			if(a.NeedsChange(devices_, result, active)) {
				if(result)
					a.Start(devices_, nowMs, nextEnd_, active);
				else
					a.Stop(devices_, nowMs, nextEnd_, true);
			}
		}
		prevWith = a.With;
		if(!prevWith)
			missing = false;
	}
	PlanWindows(LocalSeconds(now));
}

void RULES::PlanWindows(std::int64_t now)
{
	nextBoundary_ = -1;
	for(const RULE& rule : rules_) {
		if(rule.Condition.Type != RULE_COND_TIME)
			continue;
		std::int64_t t = rule.Condition.NextBoundary(now);
		if(t != -1 && (nextBoundary_ == -1 || t < nextBoundary_))
			nextBoundary_ = t;
	}
}

void RULES::SecondTick(const LOCAL_TIME& now)
{
	if(nextBoundary_ == -1 && nextEnd_ == -1)
		return;
	std::int64_t nowMs = clock_.MonotonicMs();
	if(nextEnd_ != -1 && nowMs >= nextEnd_)
		EndActions(nowMs);
	if(nextBoundary_ != -1 && LocalSeconds(now) >= nextBoundary_)
		Evaluate(now);
}

void RULES::EndActions(std::int64_t nowMs)
{
	std::lock_guard guard(lock_);
	nextEnd_ = -1;
	bool prevWith = false;
	for(RULE& rule : rules_) {
		if(prevWith || rule.Condition.More == RULE_DO) {
			rule.Action.Stop(devices_, nowMs, nextEnd_, false);
			prevWith = rule.Action.With;
		}
	}
	if(nextEnd_ != -1 && nextEnd_ <= nowMs)
		nextEnd_ = -1;
}

void RULES::ClockJump(int)
{
	std::lock_guard guard(lock_);
	nextBoundary_ = kPlanNow;
}

void RULES::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring()) {
		io("Rules", rules_);
		return;
	}
	std::vector<RULE> rules = rules_;
	io("Rules", rules);
	rules_ = std::move(rules);
	nextBoundary_ = kPlanNow;
}

bool RULES::Import(const std::string& text, std::string& error)
{
	Json in;
	if(!ParseJson(text, in, &error))
		return false;
	const Json* array = in.is_object() && in.contains("Rules") ? &in["Rules"] : nullptr;
	if(!array || !array->is_array()) {
		error = "the file holds no \"Rules\" array";
		return false;
	}
	std::vector<RULE> rules;
	JsonIO io = JsonIO::Reader(in);
	io("Rules", rules);
	if(io.Failed()) {
		error = io.Error();
		return false;
	}
	std::lock_guard guard(lock_);
	rules_ = std::move(rules);
	nextEnd_ = -1;
	nextBoundary_ = kPlanNow;
	return true;
}
