// The rules list with 1,000 rules: the rows made from the rules (RuleSummary over every
// rule, device names looked up) and the window opened with them, and a refill of the open
// window as after an edit or an import; beside the anchor, a plain QTreeWidget filled with
// the same 1,000 rows of six texts. Goal: opening and a refill each under 100 ms. Run from a
// release build: build/release/bench/rules_list_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include "automation/rule_summary.h"
#include "ui/automation/with_rules_win.h"

namespace {

constexpr int kRules = 1000;

// Time rules, device rules in "or" chains and continuations, as a large installation has.
std::vector<RULE> Rules()
{
	std::vector<RULE> rules;
	for(int i = 0; i < kRules; i++) {
		RULE r;
		r.Condition.Type = i % 3 == 0 ? RULE_COND_TIME : RULE_COND_DEVICE;
		r.Condition.StartTime = (i * 97) % 86400;
		r.Condition.Duration = 3600;
		r.Condition.Days = i % 128;
		r.Condition.Condition = i % 3 == 0 ? RULE_WITHIN : RULE_GREATER;
		r.Condition.Level = i;
		r.Condition.More = i % 5 == 1 ? RULE_OR : RULE_DO;
		r.Condition.Dev = {i % 40 + 1, -1, i % 8 + 1, -1};
		r.Action.Dev = {i % 40 + 1, -1, i % 8 + 1, -1};
		r.Action.Action = i % 5 + 1;
		r.Action.Level = 12.5;
		r.Action.With = i % 7 == 0;
		rules.push_back(r);
	}
	return rules;
}

std::string Names(const DEV_CTRL_ID& ref, std::string& ctrl)
{
	ctrl = "Control " + std::to_string(ref.CtrlId);
	return "Device " + std::to_string(ref.DeviceId) + " [192.168.1." + std::to_string(ref.DeviceId) + "]";
}

void BM_RulesListOpen(benchmark::State& state)
{
	const std::vector<RULE> rules = Rules();
	for(auto _ : state) {
		WithRulesWin list(RuleRows(rules, Names));
		list.show();
		QApplication::processEvents();
		benchmark::DoNotOptimize(list.RowCount());
	}
}
BENCHMARK(BM_RulesListOpen)->Unit(benchmark::kMillisecond);

void BM_RulesListRefill(benchmark::State& state)
{
	const std::vector<RULE> rules = Rules();
	WithRulesWin list(RuleRows(rules, Names));
	list.show();
	QApplication::processEvents();
	list.List()->setCurrentItem(list.List()->topLevelItem(500));
	for(auto _ : state) {
		list.SetRows(RuleRows(rules, Names));
		QApplication::processEvents();
	}
}
BENCHMARK(BM_RulesListRefill)->Unit(benchmark::kMillisecond);

// The anchor: the same rows into a bare tree widget, item by item.
void BM_PlainTreeFill(benchmark::State& state)
{
	const std::vector<RULE_ROW> rows = RuleRows(Rules(), Names);
	QTreeWidget tree;
	tree.setColumnCount(6);
	tree.show();
	for(auto _ : state) {
		tree.clear();
		for(const RULE_ROW& row : rows) {
			QTreeWidgetItem* item = new QTreeWidgetItem(&tree);
			item->setText(0, QString::fromStdString(row.Condition));
			item->setText(1, QString::fromStdString(row.When));
			item->setText(2, QString::fromStdString(row.More));
			item->setText(3, QString::fromStdString(row.Action));
			item->setText(4, QString::fromStdString(row.Does));
			item->setText(5, QString::fromStdString(row.With));
		}
		QApplication::processEvents();
	}
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	qputenv("QT_QPA_PLATFORM", "offscreen");
	QApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
