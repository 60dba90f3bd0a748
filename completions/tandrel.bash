# bash completion for tandrel(1): commands, options, menu item titles after `run`, and files.

# A word as the command will receive it: quotes and backslashes removed, a leading ~ expanded.
_tandrel_unquote() {
  local word=$1 bs='\'
  case $word in
    \'*) word=${word#\'} word=${word%\'} ;;
    \"*) word=${word#\"} word=${word%\"} ;;
    *) word=${word//"$bs$bs"/$'\1'} word=${word//"$bs"/} word=${word//$'\1'/"$bs"} ;;
  esac
  [[ $word == \~/* ]] && word=$HOME/${word#\~/}
  printf '%s' "$word"
}

_tandrel() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  local command
  command=$(_tandrel_unquote "${COMP_WORDS[0]}")
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "menu run config version help --help --version" -- "$cur")
    return
  fi
  local verb=${COMP_WORDS[1]}

  case $prev in
    --kind)
      mapfile -t COMPREPLY < <(compgen -W "items container sidebar toolbar" -- "$cur")
      return ;;
    --target)
      # One folder per line, kept whole: "my dir" is one candidate and "*" is not expanded.
      # Readline then quotes each as a file name.
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$(_tandrel_unquote "$cur")")
      return ;;
  esac

  case $verb in
    config)
      # The words after `config`, less --force: ACTION [KEY [VALUE]].
      local -a rest=()
      for ((i = 2; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == --force ]] || rest+=("${COMP_WORDS[i]}")
      done
      case ${#rest[@]} in
        0) mapfile -t COMPREPLY < <(compgen -W "show path set --help" -- "$cur") ;;
        1) [[ ${rest[0]} == set ]] &&
             mapfile -t COMPREPLY < <(compgen -W "--force $("$command" config show 2>/dev/null |
               sed -n 's/^  "\([A-Za-z]*\)" *:.*/\1/p')" -- "$cur") ;;
        2) case ${rest[1]} in
             show*) mapfile -t COMPREPLY < <(compgen -W "true false" -- "$cur") ;;
             terminal) compopt -o default 2>/dev/null ;;
           esac ;;
      esac
      return ;;
    menu | run) ;;
    *) return ;;
  esac

  # The words after the verb: options, the item (run's first plain word) and the selection.
  local word ended=0 item_slot=0 seen_item=0
  local -a options=() selection=()
  [[ $verb == run ]] && seen_item=0 || seen_item=1
  for ((i = 2; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if ((!ended)) && [[ $word == --kind || $word == --target ]]; then
      ((i + 1 != COMP_CWORD)) && options+=("$word" "$(_tandrel_unquote "${COMP_WORDS[i + 1]}")")
      ((i++))
      continue
    fi
    if ((!ended)) && [[ $word == -* && $word != - ]]; then
      [[ $word == -- ]] && ended=1
      continue
    fi
    if ((!seen_item)); then
      seen_item=1
      ((i == COMP_CWORD)) && item_slot=1
      continue
    fi
    ((i != COMP_CWORD)) && [[ -n $word ]] && selection+=("$(_tandrel_unquote "$word")")
  done

  if ((!ended)) && [[ $cur == -* ]]; then
    local flags="--kind --target --help --"
    [[ $verb == menu ]] && flags+=" --json --titles" || flags+=" --print"
    mapfile -t COMPREPLY < <(compgen -W "$flags" -- "$cur")
    return
  fi
  if ((!item_slot)); then
    compopt -o default 2>/dev/null
    return
  fi

  # The item: the titles of the menu this selection would get, one level of submenus at a time.
  local want level line rest
  want=$(_tandrel_unquote "$cur")
  [[ $want == */* ]] && level=${want%/*}/ || level=
  while IFS= read -r line; do
    [[ -n $line && $line == "$want"* ]] || continue
    rest=${line#"$level"}
    rest=${rest%/}
    [[ $rest == */* ]] || COMPREPLY+=("$line")
  done < <("$command" menu --titles "${options[@]}" -- "${selection[@]}" 2>/dev/null)
  # Readline quotes the titles (they hold spaces) as it quotes file names.
  compopt -o filenames 2>/dev/null
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
}

complete -F _tandrel tandrel
