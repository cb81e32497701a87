#pragma once
// "我的约单", the orders the user placed: see orders/OrderListViewController.h.

#include "orders/OrderListViewController.h"
