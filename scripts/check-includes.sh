#!/usr/bin/env bash
# Fails on any include that points up a floor. The floors, their folders and what each may use
# are read from the layout table of README.md, the one place the rule is written: a file may
# include its own floor, the floors its row names under "may use", and what those may use in
# turn. A folder belongs to the most specific row that names it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A FLOOR_OF   # folder ("net/") or file ("platform/log.h") -> floor
declare -A USES       # floor -> floors it names under "may use"
declare -a FLOORS=()

in_layout=0
while IFS= read -r line; do
  case $line in
    "## Layout"*) in_layout=1; continue ;;
    "## "*) in_layout=0; continue ;;
  esac
  [ $in_layout -eq 1 ] || continue
  [[ $line == "|"* ]] || continue
  IFS='|' read -r _ floor folders uses _ <<< "$line"
  floor=$(echo "$floor" | xargs)
  [[ $floor == "floor" || $floor == -* ]] && continue
  FLOORS+=("$floor")
  for f in $(grep -o '`[^`]*`' <<< "$folders" | tr -d '`'); do FLOOR_OF[$f]=$floor; done
  USES[$floor]=$(echo "$uses" | tr ',' ' ' | xargs)
done < README.md

if [ ${#FLOORS[@]} -eq 0 ]; then
  echo "check-includes: README.md has no layout table" >&2
  exit 2
fi

# The floor a path belongs to: the longest folder or file entry that names it.
floor_of() {
  local path=$1 best="" best_len=0 entry
  for entry in "${!FLOOR_OF[@]}"; do
    if [[ $entry == */ && $path == "$entry"* ]] || [[ $path == "$entry" ]]; then
      if [ ${#entry} -gt $best_len ]; then best=${FLOOR_OF[$entry]}; best_len=${#entry}; fi
    fi
  done
  echo "$best"
}

# Every floor a floor may use, through what those may use.
declare -A ALLOWED
for floor in "${FLOORS[@]}"; do
  seen=" $floor "
  todo=(${USES[$floor]})
  while [ ${#todo[@]} -gt 0 ]; do
    next=${todo[0]}; todo=("${todo[@]:1}")
    case $next in nothing|every|floor) continue ;; esac
    [[ $seen == *" $next "* ]] && continue
    if [ -z "${USES[$next]+x}" ]; then
      echo "check-includes: the floor '$floor' may use '$next', which the layout table does not define" >&2
      exit 2
    fi
    seen+="$next "
    todo+=(${USES[$next]})
  done
  [[ ${USES[$floor]} == "every floor" ]] && seen="*"
  ALLOWED[$floor]=$seen
done

# Every source file under the table's folders, each with its quoted includes of project files.
roots=$(for entry in "${!FLOOR_OF[@]}"; do echo "${entry%%/*}"; done | sort -u)
present=$(for r in $roots; do [ -d "$r" ] && echo "$r"; done)
status=0
checked=0
declare -A PATH_FLOOR
while IFS= read -r file; do
  file=${file#./}
  from=$(floor_of "$file")
  [ -n "$from" ] || continue
  [ "${ALLOWED[$from]}" = "*" ] && continue
  checked=$((checked + 1))
  while IFS=: read -r lineno target; do
    [ -n "$target" ] || continue
    top=${target%%/*}
    grep -qx "$top" <<< "$roots" || continue   # a system or third-party header
    if [ -z "${PATH_FLOOR[$target]+x}" ]; then PATH_FLOOR[$target]=$(floor_of "$target"); fi
    to=${PATH_FLOOR[$target]}
    if [ -z "$to" ]; then
      echo "$file:$lineno: includes \"$target\", which no floor of the layout table holds"
      status=1
    elif [[ ${ALLOWED[$from]} != *" $to "* ]]; then
      echo "$file:$lineno: the $from floor includes \"$target\" of the $to floor, which it may not use"
      status=1
    fi
  done < <(grep -no '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]*)"/\1:\2/')
done < <(find $present -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inl' \) | sort)

if [ $status -ne 0 ]; then
  echo "check-includes: includes point up a floor (the rule is the layout table of README.md)" >&2
else
  echo "check-includes: $checked files, every include points down a floor or stays on its own"
fi
exit $status
