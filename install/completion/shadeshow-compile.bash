# bash completion for shadeshow-compile: SCENE SCORE OUTPUT, or one of its options

_shadeshow_compile()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        return
    fi
    ((COMP_CWORD <= 3)) || return
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _shadeshow_compile shadeshow-compile
