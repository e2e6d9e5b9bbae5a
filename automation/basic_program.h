#pragma once

// The compiled form of a BASIC program: fixed-size instructions over operands that name
// a slot of one of the runtime's value tables, plus the tables the compiler fills.

#include <cstdint>
#include <string>
#include <vector>

enum BASIC_OPERAND_KIND : std::int32_t {
	BK_NUM_VAR = 1,
	BK_NUM_TEMP = 2,
	BK_STR_VAR = 3,
	BK_STR_TEMP = 4,
	BK_STR_CONST = 5,
	BK_NUM_CONST = 6,
	BK_IMMEDIATE = 7, // the value itself, read as an unsigned 32-bit integer
};

struct BASIC_OPERAND {
	std::int32_t Kind = BK_NUM_VAR;
	std::int32_t Value = 0;

	bool IsNumber() const
	{
		return Kind == BK_NUM_VAR || Kind == BK_NUM_TEMP || Kind == BK_NUM_CONST || Kind == BK_IMMEDIATE;
	}
	bool IsString() const { return Kind == BK_STR_VAR || Kind == BK_STR_TEMP || Kind == BK_STR_CONST; }
	bool IsConstant() const { return Kind == BK_STR_CONST || Kind == BK_NUM_CONST || Kind == BK_IMMEDIATE; }
	bool operator==(const BASIC_OPERAND&) const = default;
};

enum BASIC_OPCODE : std::int32_t {
	BOP_END = 0,
	BOP_GOTO = 1,
	BOP_ASSIGN = 2,
	BOP_IF = 3,
	BOP_FOR = 4,
	BOP_NEXT = 5,
	BOP_GOSUB = 6,
	BOP_RETURN = 7,
	BOP_ADD = 8,
	BOP_SUB = 9,
	BOP_MUL = 10,
	BOP_DIV = 11,
	BOP_PRINT = 12,
	BOP_PRINT_ITEM = 13,
	BOP_MID = 14,
	BOP_LEN = 15,
	BOP_SLEEP = 16,
	BOP_SET_TIMER = 17,
	BOP_TIMED_OUT = 18,
	BOP_TIME_HOUR = 19,
	BOP_TIME_MIN = 20,
	BOP_TIME_SEC = 21,
	BOP_TIME_DAY = 22,
	BOP_IS_ACTIVE = 23,
	BOP_IS_INACTIVE = 24,
	BOP_VALUE = 25,
	BOP_SET_VALUE = 26,
	BOP_SET_ON = 27,
	BOP_SET_OFF = 28,
	BOP_TIMED_ON = 29,
	BOP_TIMED_OFF = 30,
	BOP_SET_GRP_ON = 31,
	BOP_SET_GRP_OFF = 32,
	BOP_TIMED_GRP_ON = 33,
	BOP_TIMED_GRP_OFF = 34,
	BOP_DEV_CNT = 35,
	BOP_DEV_CTRL_CNT = 36,
	BOP_IS_DEV_CTRL_ACTIVE = 37,
	BOP_IS_DEV_CTRL_INACTIVE = 38,
	BOP_DEV_CTRL_VALUE = 39,
	BOP_SET_DEV_CTRL_VALUE = 40,
	BOP_SET_DEV_CTRL_ON = 41,
	BOP_SET_DEV_CTRL_OFF = 42,
	BOP_TIMED_DEV_CTRL_ON = 43,
	BOP_TIMED_DEV_CTRL_OFF = 44,
	BOP_DEV_CTRL_TYPE = 45,
};

// IF comparison codes (the immediate C operand of BOP_IF).
enum BASIC_COMPARE : std::int32_t { BC_EQ = 0, BC_NE = 1, BC_GT = 2, BC_LT = 3, BC_GE = 4, BC_LE = 5 };

// Opcode, A, B, C (the destination of value-producing instructions), jump target. A new
// instruction is END with every operand numeric variable 0.
struct BASIC_INSTRUCTION {
	std::int32_t Opcode = BOP_END;
	BASIC_OPERAND A, B, C;
	std::int32_t Target = 0;
	bool operator==(const BASIC_INSTRUCTION&) const = default;
};

// What the compiler hands to the runtime.
struct BASIC_IMAGE {
	std::vector<BASIC_INSTRUCTION> Program;
	std::vector<double> NumConsts;
	std::vector<std::string> StrConsts;
	std::vector<std::string> NumVarNames;
	std::vector<std::string> StrVarNames;
	int NumTemps = 0;
	int StrTemps = 0;
};
