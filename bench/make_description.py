#!/usr/bin/env python3
"""Writes a large device description (device JSON format 1): 10 menus of 20
controls each, 200 controls in all, with value lists, text controls, toggles
and plain values, for the discovery, panel and memory measurements."""
import json
import sys


def control(n):
    kind = n % 5
    c = {"decimalPlaces": 0, "enabled": True, "modifiable": True, "name": f"Control {n:03d}",
         "number": n, "pui": 0, "string": "", "tui": 0, "type": 0, "unitName": "",
         "valueCurrent": 0, "valueDefault": 0, "valueList": [], "valueMax": 100, "valueMin": 0}
    if kind == 1:  # value list
        c.update(pui=3, valueList=[f"Choice {i}" for i in range(6)], valueMax=5, valueCurrent=n % 6)
    elif kind == 2:  # text
        c.update(type=1, pui=10, string=f"Text {n}", valueMax=0)
    elif kind == 3:  # toggle
        c.update(pui=2, valueMax=1, valueCurrent=n % 2)
    elif kind == 4:  # signed value with unit and decimals
        c.update(decimalPlaces=1, unitName="%", valueMin=-500, valueMax=500, valueCurrent=n)
    return c


def main():
    menus = [{"name": f"Menu {m}", "controlNumber": list(range(m * 20, m * 20 + 20))} for m in range(10)]
    desc = {"format": 1, "modelNumber": "KV 99", "modelName": "Bench Large", "name": "Large 1",
            "swVersion": "9.0.0", "hwVersion": "A", "serialNumber": "KV99-0001",
            "menu": menus, "control": [control(n) for n in range(200)]}
    out = sys.argv[1] if len(sys.argv) > 1 else "-"
    text = json.dumps(desc, indent=1)
    if out == "-":
        print(text)
    else:
        with open(out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
