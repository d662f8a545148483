# SPDX-License-Identifier: GPL-2.0-only
# bash completion for vuzarad: commands, options, module parameters and item names,
# all asked of the tool itself (vuzarad completion-lists, vuzarad list), so that
# they are the tool's own.

# The lists do not change while a shell runs: asked once.
_vuzarad_lists()
{
    if [[ -z ${_vuzarad_command_lists-} ]]; then
        _vuzarad_command_lists=$("${1:-vuzarad}" completion-lists 2>/dev/null)
    fi
    printf '%s\n' "$_vuzarad_command_lists"
}

_vuzarad_items()
{
    if [[ -z ${_vuzarad_item_names-} ]]; then
        _vuzarad_item_names=$("${1:-vuzarad}" list 2>/dev/null | cut -f2)
    fi
    printf '%s\n' "$_vuzarad_item_names"
}

# Field $2 (options 2, positions 3, raw 4) of the line of command $1.
_vuzarad_field()
{
    local name options positions raw
    while IFS=$'\t' read -r name options positions raw; do
        if [[ $name == "$1" ]]; then
            case $2 in
            2) printf '%s' "$options" ;;
            3) printf '%s' "$positions" ;;
            4) printf '%s' "$raw" ;;
            esac
            return
        fi
    done <<<"$_vuzarad_command_lists"
}

# The options of a field, without what they take.
_vuzarad_option_names()
{
    local option names=""
    for option in $1; do
        names+=" ${option%%=*}"
    done
    printf '%s' "$names"
}

# Whether option $1 takes a value, among the options $2.
_vuzarad_takes_value()
{
    [[ " $2 " == *" $1="* ]]
}

_vuzarad_complete_key()
{
    _vuzarad_items "$1" >/dev/null
    if [[ $2 == CFG_ID_* ]]; then
        COMPREPLY=($(compgen -P CFG_ID_ -W "$_vuzarad_item_names" -- "${2#CFG_ID_}"))
    else
        COMPREPLY=($(compgen -W "$_vuzarad_item_names" -- "$2"))
    fi
}

_vuzarad()
{
    local cur prev tool=${COMP_WORDS[0]}
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    _vuzarad_lists "$tool" >/dev/null
    [[ -n $_vuzarad_command_lists ]] || return
    local tool_options commands
    tool_options=$(_vuzarad_field vuzarad 2)
    commands=$(cut -f1 <<<"$_vuzarad_command_lists" | grep -vx vuzarad | tr '\n' ' ')

    # The command word, if one stands before the word being completed.
    local i command="" at=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        if _vuzarad_takes_value "${COMP_WORDS[i]}" "$tool_options"; then
            ((i++))
        elif [[ " $commands " == *" ${COMP_WORDS[i]} "* ]]; then
            command=${COMP_WORDS[i]}
            at=$i
            break
        fi
    done

    if [[ $prev == --dtb ]]; then
        COMPREPLY=($(compgen -f -X '!*.dtb' -- "$cur") $(compgen -d -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        if _vuzarad_takes_value "$prev" "$tool_options"; then
            COMPREPLY=($(compgen -f -- "$cur"))
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_vuzarad_option_names "$tool_options")" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands scfg_file= debug_level=" -- "$cur"))
            [[ $cur == scfg_file=* ]] &&
                COMPREPLY=($(compgen -P scfg_file= -f -- "${cur#scfg_file=}"))
            compopt -o nospace 2>/dev/null
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} != *= ]] && compopt +o nospace 2>/dev/null
        fi
        return
    fi

    local options positions raw
    options=$(_vuzarad_field "$command" 2)
    positions=($(_vuzarad_field "$command" 3))
    raw=$(_vuzarad_field "$command" 4)

    # The positional words before the one being completed; in a raw command, no
    # word after the first of them is an option.
    local count=0 pending_value=0
    for ((i = at + 1; i < COMP_CWORD; i++)); do
        local word=${COMP_WORDS[i]}
        if [[ $count -eq 0 || -z $raw ]]; then
            if _vuzarad_takes_value "$word" "$options $tool_options"; then
                ((i++))
                continue
            fi
            [[ $word == -* ]] && continue
        fi
        # In KEY VALUE pairs, a KEY=VALUE word is a whole pair.
        if [[ ${positions[0]} == pair* ]]; then
            if [[ $pending_value -eq 1 ]]; then
                pending_value=0
            elif [[ $word != *=* ]]; then
                pending_value=1
            fi
        fi
        ((count++))
    done

    if [[ $count -eq 0 || -z $raw ]]; then
        if _vuzarad_takes_value "$prev" "$options $tool_options"; then
            COMPREPLY=($(compgen -f -- "$cur"))
            return
        fi
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_vuzarad_option_names "$options")" -- "$cur"))
            return
        fi
    fi

    # What the word at this place is: the last kind repeats when it ends in "...".
    local kind=""
    if ((count < ${#positions[@]})); then
        kind=${positions[count]}
    elif [[ ${#positions[@]} -gt 0 && ${positions[-1]} == *... ]]; then
        kind=${positions[-1]}
    fi
    case ${kind%...} in
    key) _vuzarad_complete_key "$tool" "$cur" ;;
    pair)
        if [[ $pending_value -eq 0 ]]; then
            _vuzarad_complete_key "$tool" "$cur"
        else
            COMPREPLY=()
        fi
        ;;
    file) COMPREPLY=($(compgen -f -- "$cur")) ;;
    *) COMPREPLY=() ;;
    esac
}
complete -F _vuzarad vuzarad
